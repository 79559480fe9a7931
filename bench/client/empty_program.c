/* Does nothing: linked once alone and once against each large shared library
   of the client, it shows what loading that library costs a start-up. */
int main(void) { return 0; }
