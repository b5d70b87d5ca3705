#include "audio/wave_output.h"
