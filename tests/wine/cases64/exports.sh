#!/usr/bin/env bash
# The x64 module's outside face, as tests/wine/cases/exports.sh checks the 32-bit one: the same
# five exports (undecorated in both) and the same version resource.
exec bash "$(dirname "$0")/../cases/exports.sh"
