/* run_bench's yardstick for process start: an empty statically linked C program, so its
   time is the kernel's fork, exec and exit with no dynamic loader. */
int main(void) { return 0; }
