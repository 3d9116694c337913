#!/usr/bin/env bash
# The Wine runner's self-check leaves this case out (FND_WINE_CASES): should it run, it fails.
echo "not ok runner-selfcheck-unselected: a case outside FND_WINE_CASES ran"
exit 1
