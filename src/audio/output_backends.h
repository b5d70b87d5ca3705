#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "audio/result.h"
#include "audio/wave_device.h"

namespace quintora {

// A sound output the player can be told to use by name (QUINTORA_OUTPUT).
struct OutputBackend {
    const char* name;
    const char* description;  // for a person: what it plays on
    std::unique_ptr<WaveDevice> (*make)();
};

// The outputs built in on this platform, the system's own first: the one
// list. One platform file defines it.
std::span<const OutputBackend> outputBackends();

// The output called `name`, or the system's own for an empty name. An
// unknown name is an error of kind Usage whose line names the ones built in.
Result<std::unique_ptr<WaveDevice>> makeOutput(std::string_view name);

}  // namespace quintora
