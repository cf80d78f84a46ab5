/* What reading the same input files costs at the least: open, fstat, read and close for each
   named file, nothing else. The link benchmark times it beside sixlink. */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char buffer[1 << 16];
  for (int i = 1; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY);
    struct stat st;
    if (fd < 0) continue;
    if (fstat(fd, &st) == 0 && st.st_size > 0)
      (void)!read(fd, buffer, st.st_size < (long)sizeof buffer ? (size_t)st.st_size : sizeof buffer);
    close(fd);
  }
  return 0;
}
