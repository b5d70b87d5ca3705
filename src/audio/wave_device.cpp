#include "audio/wave_device.h"
