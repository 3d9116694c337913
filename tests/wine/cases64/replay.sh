#!/usr/bin/env bash
# The replay case of tests/wine/cases/replay.sh with the x64 fndreport.exe and component.
exec bash "$(dirname "$0")/../cases/replay.sh"
