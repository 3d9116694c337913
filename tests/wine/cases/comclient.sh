#!/usr/bin/env bash
# A C++ host: entry points, class factories, interfaces, safety options, sites, aggregation
# and dispatch of all eight classes.
source "$(dirname "$0")/../lib.sh"
comclient core
