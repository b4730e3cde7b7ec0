// Entry point: builds the backend from the environment and runs the program.
int main() { return 0; }
