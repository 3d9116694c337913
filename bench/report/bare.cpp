// The reference of the quick report's time: a Win32 program that does nothing, so that its
// time under Wine is the cost of starting a process there.
int main() { return 0; }
