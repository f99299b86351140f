/*
 * Runs localeGlyphForm() over a table of locale settings. For each row a fresh LocaleVariables
 * clears the three variables, the row's values are set, and the returned form is compared; the
 * destructor then restores the environment before the next row. The environment belongs to the
 * whole process, so rows cannot run side by side.
 */
#include "platform/posix/locale_glyph_form.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace ratiomon {
namespace {

// Sets the locale variables for one case and puts back what the test process had.
class LocaleVariables {
 public:
  LocaleVariables() {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      const char* value = std::getenv(kNames[i]);
      // Copied into a string because the pointer from getenv may not survive the unsetenv that
      // follows; nullopt keeps "unset" apart from "set but empty".
      saved_[i] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
      ::unsetenv(kNames[i]);
    }
  }
  ~LocaleVariables() {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (saved_[i]) {
        ::setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }
  // Only the names in kNames are put back, so setting another one would leak into later tests.
  void set(const char* name, const char* value) { ::setenv(name, value, 1); }

 private:
  static constexpr std::array<const char*, 3> kNames{"LC_ALL", "LC_CTYPE", "LANG"};
  std::array<std::optional<std::string>, 3> saved_;
};

// C.UTF-8 and C are in every C library the program is built with; the others name locales
// that are installed nowhere, so the names alone decide.
TEST(LocaleGlyphFormTest, FollowsTheLocaleAndItsNameWhenItCannotLoad) {
  // A nullptr leaves the variable unset. The rows also pin the precedence LC_ALL, LC_CTYPE, LANG:
  // "xx_NOWHERE" in LC_CTYPE gives ascii although LANG says C.UTF-8.
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    GlyphForm form;
  } cases[] = {
      {"C.UTF-8", nullptr, nullptr, GlyphForm::utf8},
      {"C", nullptr, nullptr, GlyphForm::ascii},
      {"POSIX", nullptr, nullptr, GlyphForm::ascii},
      {nullptr, nullptr, nullptr, GlyphForm::ascii},
      {nullptr, "C.UTF-8", "C", GlyphForm::utf8},
      {nullptr, nullptr, "C.UTF-8", GlyphForm::utf8},
      {"C", nullptr, "C.UTF-8", GlyphForm::ascii},
      {"xx_NOWHERE.UTF-8", nullptr, nullptr, GlyphForm::utf8},
      {nullptr, nullptr, "xx_NOWHERE.utf8", GlyphForm::utf8},
      {"xx_NOWHERE.ISO-8859-1", nullptr, nullptr, GlyphForm::ascii},
      {"xx_NOWHERE.UTF-8", nullptr, "C", GlyphForm::utf8},
      {nullptr, "xx_NOWHERE", "C.UTF-8", GlyphForm::ascii},
  };
  for (const auto& c : cases) {
    LocaleVariables variables;
    std::string name;
    for (const auto& [variable, value] :
         {std::pair{"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}}) {
      if (value != nullptr) {
        variables.set(variable, value);
        name += std::string(variable) + "=" + value + " ";
      }
    }
    EXPECT_EQ(localeGlyphForm(), c.form) << name;
    // A null second argument only queries the locale, so this check changes nothing itself.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << "the program's own locale stays";
  }
}

}  // namespace
}  // namespace ratiomon
