#include "driver/label_text.h"

namespace quintora {

// A name's bytes are the name here, as on the command line.
std::string labelText(std::string_view bytes) {
    return std::string(bytes);
}

}  // namespace quintora
