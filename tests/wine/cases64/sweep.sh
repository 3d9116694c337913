#!/usr/bin/env bash
# The all-member sweep of tests/wine/cases/sweep.sh with the x64 sweep.exe and component.
exec bash "$(dirname "$0")/../cases/sweep.sh"
