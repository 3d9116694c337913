#!/usr/bin/env bash
# The report case of tests/wine/cases/report.sh with the x64 fndreport.exe and component.
exec bash "$(dirname "$0")/../cases/report.sh"
