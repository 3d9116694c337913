#!/usr/bin/env bash
# The consent sweep of tests/wine/cases/consent_sweep.sh with the x64 sweep.exe and component.
exec bash "$(dirname "$0")/../cases/consent_sweep.sh"
