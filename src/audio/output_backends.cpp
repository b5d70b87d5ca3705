#include "audio/output_backends.h"

#include <string>

namespace quintora {

Result<std::unique_ptr<WaveDevice>> makeOutput(std::string_view name) {
    const std::span<const OutputBackend> backends = outputBackends();
    if (name.empty()) {
        return backends.front().make();
    }
    std::string names;
    for (const OutputBackend& backend : backends) {
        if (name == backend.name) {
            return backend.make();
        }
        names += (names.empty() ? "" : ", ") + std::string(backend.name);
    }
    return Error{ErrorKind::Usage, "no output called \"" + std::string(name) +
                                       "\" (QUINTORA_OUTPUT); built in: " + names};
}

}  // namespace quintora
