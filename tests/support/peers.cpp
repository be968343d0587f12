#include "support/peers.h"

#include <sstream>
#include <stdexcept>

#include "support/hex.h"
#include "support/scratch.h"

namespace tarnwell {

std::vector<Bytes> ask_bouncy_castle(const std::vector<Question>& questions) {
  std::string input;
  for (const Question& question : questions) {
    for (const std::string& word : question) input += word + '\t';
    input.back() = '\n';
  }

  std::istringstream lines{output_of(TARNWELL_BOUNCY_CASTLE, input)};
  std::vector<Bytes> answers;
  for (std::string line; std::getline(lines, line);) answers.push_back(from_hex(line));
  if (answers.size() != questions.size()) throw std::runtime_error{"Bouncy Castle left questions open"};
  return answers;
}

Bytes ask_gost_engine(const std::string& command, const std::string& options, ByteView input,
                      const std::string& environment) {
  const std::string output =
      output_of(environment + " openssl " + command + " -engine gost " + options, text_of(input));
  return {output.begin(), output.end()};
}

std::string ask_certtool(const std::string& options, ByteView input) {
  return output_of("certtool " + options, text_of(input));
}

Bytes ask_openssl_genconf(const std::string& description) {
  const std::string der =
      output_of("openssl asn1parse -genconf /dev/stdin -noout -out /dev/stdout", description);
  return {der.begin(), der.end()};
}

}  // namespace tarnwell
