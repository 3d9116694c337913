#!/usr/bin/env bash
# The consent prompts, answered by msgbox.exe: the default prompt (Cancel asks again, OK opens
# the gate for the process), every brand of Enable2 with its caption and text, Enable3 without
# a prompt, and the hosting page's URL and site lock. One process each, since consent sticks.
source "$(dirname "$0")/../lib.sh"
comclient consent
for brand in 0 1 2 3 4 5 -1; do
  comclient brand "$brand"
done
comclient enable3
comclient site
