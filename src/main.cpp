// Entry point: reads the platform settings, then runs the program.
#include "app/driver.h"
#include "platform/settings.h"

int main()
{
  platform_start();
  lsqlab_main();
}
