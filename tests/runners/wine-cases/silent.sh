#!/usr/bin/env bash
# The Wine runner's self-check: a case that exits 0 and reports nothing, which must fail.
exit 0
