// The program of a layer check: a layer of src/ linked whole with only the layers below it.
// It is built, never run: that it links is the check.
int main() {
  return 0;
}
