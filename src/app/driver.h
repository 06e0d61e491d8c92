// The run from start to end: least-squares report, tabulation report, two plot pages.
#pragma once

// The program's main sequence; it never returns (the run ends in terminate).
[[noreturn]] void lsqlab_main();
