/* run_bench's floor of the headless job: only the work any implementation must do. It
   touches the display memory of both pages, writes the report's bytes to standard output
   in one write, and puts two pictures in place safely: each is created under a temporary
   name with its final mode, written at once and exchanged with the old one (or renamed when
   there is none), and the old one is unlinked, so a picture's name never holds a partial file.
   Usage: job_floor DISPLAY_BYTES REPORT_BYTES PICTURE1_BYTES PICTURE2_BYTES (in the work
   directory). No encoding: the pictures' bytes are taken from the display memory. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static size_t size_argument(const char* text)
{
  char* end = NULL;
  const unsigned long long value = strtoull(text, &end, 10);
  if (end == text || *end != '\0')
    exit(2);
  return (size_t)value;
}

/* Exit code 3 on any failure, so run_bench can tell that the floor did not do its job. */
static void place_picture(const char* name, const char* temp_name, const unsigned char* bytes, size_t size)
{
  const int fd = open(temp_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, bytes, size) != (ssize_t)size || close(fd) != 0)
    exit(3);
  if (renameat2(AT_FDCWD, temp_name, AT_FDCWD, name, RENAME_EXCHANGE) == 0) {
    if (unlink(temp_name) != 0)
      exit(3);
  } else if (rename(temp_name, name) != 0) {
    exit(3);
  }
}

int main(int argc, char** argv)
{
  if (argc != 5)
    return 2;
  const size_t display_bytes = size_argument(argv[1]);
  const size_t report_bytes = size_argument(argv[2]);
  const size_t picture_bytes[2] = {size_argument(argv[3]), size_argument(argv[4])};
  const size_t page_bytes = display_bytes / 2;
  if (picture_bytes[0] > page_bytes || picture_bytes[1] > page_bytes)
    return 2;

  /* Clearing the pages, as the program's screen clear does; the byte pattern keeps the
     compiler from turning malloc and memset into a calloc that touches nothing. */
  unsigned char* display = malloc(display_bytes);
  char* report = malloc(report_bytes);
  if (!display || !report)
    return 3;
  memset(display, 0x5A, display_bytes);
  memset(report, ' ', report_bytes);
  if (write(STDOUT_FILENO, report, report_bytes) != (ssize_t)report_bytes)
    return 3;
  place_picture("lsqlab-page1.png", ".lsqlab-page1.png.floor", display, picture_bytes[0]);
  place_picture("lsqlab-page2.png", ".lsqlab-page2.png.floor", display + page_bytes, picture_bytes[1]);
  return 0;
}
