// A program made of one core library linked whole and what that library says it uses (see
// CMakeLists.txt): it links only when the library calls into nothing else.
int main() {
  return 0;
}
