#include "driver/program_arguments.h"

namespace quintora {

Error optionAfterScore(const std::string& option) {
    return Error{ErrorKind::Usage, option + " after the score: options go before it"};
}

}  // namespace quintora
