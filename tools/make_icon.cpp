// Icon maker of the build: runs lsqlab headless (png mode, no key) so that the program draws
// its own plot page 1, then cuts a square of the chart from that picture as the desktop icon.
// Usage: make_icon <lsqlab> <work directory> <icon.png>. The work directory is removed again.
#include <png.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The square cut from the 640 × 350 EGA page: the frame's upper-left corner, the rising
// curve and the markers of the samples at x = 1 to 5.
constexpr int ICON_SIZE = 256;
constexpr int ICON_LEFT = 128;
constexpr int ICON_TOP = 22;

int fail(const std::string& what)
{
  std::fprintf(stderr, "make_icon: %s\n", what.c_str());
  return 1;
}

// Runs lsqlab to its end in png mode with standard input empty and its reports discarded.
bool draw_pages(const char* lsqlab, const std::string& work_dir)
{
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  const std::string png_dir = "LSQLAB_PNG_DIR=" + work_dir;
  char screen[] = "LSQLAB_SCREEN=png";
  char form[] = "LSQLAB_PNG_FORM=raw";  // the icon is cut in frame-buffer pixels
  char* env[] = {screen, form, const_cast<char*>(png_dir.c_str()), nullptr};
  char* argv[] = {const_cast<char*>(lsqlab), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, lsqlab, &files, nullptr, argv, env);
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 4)
    return fail("usage: make_icon <lsqlab> <work directory> <icon.png>");
  const std::string work_dir = argv[2];
  std::error_code error;
  std::filesystem::remove_all(work_dir, error);
  if (!std::filesystem::create_directories(work_dir, error))
    return fail("cannot make " + work_dir);
  if (!draw_pages(argv[1], work_dir))
    return fail(std::string(argv[1]) + " did not run to its end in png mode");

  const std::string page = work_dir + "/lsqlab-page1.png";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, page.c_str()))
    return fail("cannot read " + page + ": " + image.message);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    return fail("cannot read " + page + ": " + image.message);
  if (image.width < ICON_LEFT + ICON_SIZE || image.height < ICON_TOP + ICON_SIZE)
    return fail(page + " is smaller than the icon's square");

  const size_t page_stride = PNG_IMAGE_ROW_STRIDE(image);
  std::vector<png_byte> icon;
  for (int y = ICON_TOP; y < ICON_TOP + ICON_SIZE; ++y) {
    const png_byte* row = pixels.data() + static_cast<size_t>(y) * page_stride + ICON_LEFT * 3;
    icon.insert(icon.end(), row, row + ICON_SIZE * 3);
  }
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = ICON_SIZE;
  out.height = ICON_SIZE;
  out.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&out, argv[3], 0, icon.data(), 0, nullptr))
    return fail(std::string("cannot write ") + argv[3] + ": " + out.message);
  std::filesystem::remove_all(work_dir, error);
  return 0;
}
