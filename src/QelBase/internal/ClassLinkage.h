#pragma once

#include <cstddef>
#include <string_view>

namespace QEL_BASE {

// Reads a mangled name of a class, as the Itanium C++ ABI writes it for GCC and Clang, as far as
// it must to tell whether the class may have internal linkage. Each reader answers whether it read
// its part whole and found no mark of internal linkage there; a part that it does not know answers
// no as well. A mark counts only where the grammar puts one, never inside an identifier.
class ClassLinkageReader {
 public:
  explicit ClassLinkageReader(std::string_view name) : rest_(name) {}

  bool IsOfExternalLinkage() {
    bool isOperator = false;
    return Name(isOperator) && rest_.empty();
  }

 private:
  enum class Part { kOther, kOperator, kClass };

  static bool IsDigit(char character) { return character >= '0' && character <= '9'; }
  static bool IsLowerCase(char character) { return character >= 'a' && character <= 'z'; }

  [[nodiscard]] char Next() const { return rest_.empty() ? '\0' : rest_.front(); }
  bool Take(char character) {
    if (Next() != character) return false;
    rest_.remove_prefix(1);
    return true;
  }
  bool TakeOneOf(std::string_view characters) {
    if (rest_.empty() || characters.find(rest_.front()) == std::string_view::npos) return false;
    rest_.remove_prefix(1);
    return true;
  }
  void SkipWhile(bool (*matches)(char)) {
    while (!rest_.empty() && matches(rest_.front())) rest_.remove_prefix(1);
  }
  // A number, a discriminator's or a substitution's, closed by "_".
  bool NumberThenUnderscore() {
    SkipWhile([](char character) {
      return IsDigit(character) || (character >= 'A' && character <= 'Z');
    });
    return Take('_');
  }

  // "<length><identifier>": an anonymous namespace, "_GLOBAL__N_1", or a class that the compiler
  // numbers in its file, Clang's "$_0" or GCC's "._anon_0", marks internal linkage.
  bool SourceName() {
    std::size_t length = 0;
    std::size_t digits = 0;
    for (; digits < rest_.size() && IsDigit(rest_[digits]); ++digits) {
      length = 10 * length + static_cast<std::size_t>(rest_[digits] - '0');
      if (length > rest_.size()) return false;
    }
    if (length == 0 || digits + length > rest_.size()) return false;
    const std::string_view identifier = rest_.substr(digits, length);
    rest_.remove_prefix(digits + length);
    return !identifier.starts_with("_GLOBAL__N") &&
           identifier.find_first_of("$.") == std::string_view::npos;
  }

  // One name of a nested name, or an unscoped one, with its tags and template arguments. "L" before
  // a source name marks internal linkage.
  bool Component(Part& part) {
    part = Part::kOther;
    if (IsDigit(Next())) {
      if (!SourceName()) return false;
    } else if (IsLowerCase(Next())) {  // An operator.
      part = Part::kOperator;
      const std::string_view code = rest_.substr(0, 2);
      if (code.size() < 2 || !IsLowerCase(code[1])) return false;
      rest_.remove_prefix(2);
      if (code == "cv" && !Type()) return false;
      if (code == "li" && !SourceName()) return false;
    } else if (Take('C') || Take('D')) {  // A constructor or destructor.
      if (!TakeOneOf("0123")) return false;
    } else if (Take('U')) {  // An unnamed class, "Ut_", or a closure, "UlvE_".
      part = Part::kClass;
      if (Take('l')) {
        while (!Take('E')) {
          if (!Type()) return false;
        }
      } else if (!Take('t')) {
        return false;
      }
      if (!NumberThenUnderscore()) return false;
    } else if (Take('S')) {  // What the name wrote before, or a name in std.
      if (Take('t')) return Component(part);
      if (!TakeOneOf("absiod") && !NumberThenUnderscore()) return false;
    } else if (Take('T')) {  // A template's parameter.
      if (!NumberThenUnderscore()) return false;
    } else {
      return false;
    }
    while (Take('B')) {
      if (!SourceName()) return false;
    }
    if (Take('I')) {
      part = Part::kClass;
      return TemplateArguments();
    }
    return true;
  }

  // "<name>": nested, local or unscoped. `isOperator` tells whether it ends in an operator whose
  // linkage the name does not show: one not of a class that the name shows to be one.
  bool Name(bool& isOperator) {
    isOperator = false;
    if (Take('N')) {
      const bool ofMember = TakeOneOf("rVK") || TakeOneOf("RO");
      while (TakeOneOf("rVK") || TakeOneOf("RO")) {
      }
      Part previous = Part::kOther;
      do {
        Part part = Part::kOther;
        if (!Component(part)) return false;
        Take('M');  // Of a variable, whose initializer holds a closure.
        isOperator = part == Part::kOperator && !ofMember && previous != Part::kClass;
        previous = part;
      } while (!Take('E'));
      return true;
    }
    if (Take('Z')) {  // "Z <function> E <entity> [<discriminator>]".
      bool function = false;
      if (!Encoding(function) || function) return false;
      if (!Name(isOperator)) return false;
      if (Take('_')) return Take('_') ? NumberThenUnderscore() : TakeOneOf("0123456789");
      return true;
    }
    Part part = Part::kOther;
    if (!Component(part)) return false;
    isOperator = part == Part::kOperator;
    return true;
  }

  // A function's name and the types of its parameters, to "E".
  bool Encoding(bool& isOperator) {
    if (!Name(isOperator)) return false;
    while (!Take('E')) {
      if (!Type()) return false;
    }
    return true;
  }

  bool TemplateArguments() {
    while (!Take('E')) {
      if (Take('L')) {  // A literal, "Li3E", or an entity, "L_Z4makevE".
        bool isOperator = false;
        if (rest_.starts_with("_Z")) {
          rest_.remove_prefix(2);
          if (!Encoding(isOperator)) return false;
          continue;
        }
        if (!Type()) return false;
        Take('n');
        SkipWhile([](char character) {
          return IsDigit(character) || (character >= 'a' && character <= 'f');
        });
        if (!Take('E')) return false;
      } else if (Take('J')) {  // A pack.
        if (!TemplateArguments()) return false;
      } else if (!Type()) {
        return false;
      }
    }
    return true;
  }

  bool Type() {
    if (TakeOneOf("rVKPROCG")) return Type();  // Qualified, a pointer or a reference.
    if (TakeOneOf("vwbcahstijlmxynofdegz")) return true;
    if (Take('u')) return SourceName();
    if (Take('D')) {
      if (Take('p')) return Type();
      return TakeOneOf("adcefhinsu");
    }
    if (Take('F')) {  // A function's type, "FviE".
      Take('Y');
      while (!Take('E')) {
        if (rest_.starts_with("RE") || rest_.starts_with("OE")) {  // Its reference qualifier.
          rest_.remove_prefix(1);
        } else if (!Type()) {
          return false;
        }
      }
      return true;
    }
    if (Take('A')) {
      SkipWhile(IsDigit);
      return Take('_') && Type();
    }
    if (Take('M')) return Type() && Type();
    bool isOperator = false;
    return Name(isOperator);
  }

  std::string_view rest_;
};

// Whether a class of this mangled name may have internal linkage, so that a class of another file
// may have its name: one in an anonymous namespace; one local to a function or a variable of
// internal linkage, whose name is marked by an "L" before its length, "ZL4makevE5Local"; one that
// the compiler numbers in its file, unnamed or a closure; one local to an operator, whose linkage
// the name does not say; and one of a template whose arguments are of one such. A name that is not
// read whole is taken as one as well: its class is known by its object alone, and any other object
// of its name finds no record.
inline bool MayHaveInternalLinkage(std::string_view name) {
  return !ClassLinkageReader(name).IsOfExternalLinkage();
}

}  // namespace QEL_BASE
