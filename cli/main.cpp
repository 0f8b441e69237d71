// tessaro-stamp: placeholder until the command is built.
int main() { return 2; }
