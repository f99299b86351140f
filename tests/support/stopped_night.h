#pragma once

#include <string>

namespace ratiomon::testing {

// What a night stopped at any moment leaves in the board's folder `folder`, whose user file held
// `users` before it: the night's output under `name` in logs/; where the run began its log, the
// log ended with its summary and filed beside it as `name`.LOG, and the run's journal as
// `name`.JNL; a copy of the user file that is
// whole or none; and no copy cut short. A killed run's log that the board held first, with
// "A KILLED NIGHT" in it, is one the run never began to replace.
void expectStoppedNightFiled(const std::string& folder, const std::string& name,
                             const std::string& users);

}  // namespace ratiomon::testing
