// The one copy of stb_vorbis's implementation (C, so the engine's C++
// warning set does not apply to third-party code).
#include <stb/stb_vorbis.h>
