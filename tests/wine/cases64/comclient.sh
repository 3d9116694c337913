#!/usr/bin/env bash
# The C++ host of tests/wine/cases/comclient.sh built for x64: entry points, class factories,
# HRESULTs, reference counts, interfaces, sites, aggregation and dispatch in a 64-bit process.
exec bash "$(dirname "$0")/../cases/comclient.sh"
