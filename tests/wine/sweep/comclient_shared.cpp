// comclient's shared pieces (result lines, the prompt answerer, module loading) for sweep.exe,
// which has a main of its own.
#define main comclient_main
#include "comclient.cpp"
