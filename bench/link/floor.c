/* What reading the same input files costs at the least: open, fstat, read and close for each
   named file, nothing else. The link benchmark times it beside sixlink, on one thread and, with
   -jN first, on N threads that take the files in turn (sixlink reads its inputs on up to four
   threads). */
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char** files;
static int count;
static atomic_int next;

static void* reader(void* unused) {
  char* buffer = malloc(1 << 16);
  (void)unused;
  for (int i; buffer && (i = atomic_fetch_add(&next, 1)) < count;) {
    int fd = open(files[i], O_RDONLY);
    struct stat st;
    if (fd < 0) continue;
    if (fstat(fd, &st) == 0 && st.st_size > 0)
      (void)!read(fd, buffer, st.st_size < (1 << 16) ? (size_t)st.st_size : (1 << 16));
    close(fd);
  }
  free(buffer);
  return 0;
}

int main(int argc, char** argv) {
  int threads = 1;
  if (argc > 1 && strncmp(argv[1], "-j", 2) == 0) {
    threads = atoi(argv[1] + 2);
    if (threads < 1 || threads > 64) threads = 1;
    --argc, ++argv;
  }
  files = argv + 1;
  count = argc - 1;
  if (threads == 1) {
    reader(0);
    return 0;
  }
  pthread_t t[64];
  for (int k = 0; k < threads; ++k) pthread_create(&t[k], 0, reader, 0);
  for (int k = 0; k < threads; ++k) pthread_join(t[k], 0);
  return 0;
}
