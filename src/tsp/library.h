// What the TSP interface's start needs beneath the public header.
#pragma once

namespace tarnwell {

/// Makes the function names and reason texts of Lib::tsp those that errors print. A stop frees every
/// library's texts, so this loads them whenever they are missing, and else does nothing.
void ERR_load_TSP_strings();

}  // namespace tarnwell
