// The floor for process start-up: a C++ program that does nothing. bench/run.sh links it
// against the same shared libraries as quarn, so the difference is quarn's own work.
int main() {
  return 0;
}
