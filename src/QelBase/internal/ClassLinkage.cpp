#include <QelBase/internal/ClassLinkage.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <typeinfo>

namespace QEL_BASE {
namespace {

// Reads a mangled name of a type, as the Itanium C++ ABI writes it for GCC and Clang, by its whole
// grammar, to tell whether the name may be of a class of internal linkage. Each reader answers
// whether it read its part whole and found no mark of internal linkage there; at a mark, or at
// what the grammar does not allow, it stops and answers no, and so does everything above it. A
// mark counts only where the grammar puts one, never inside an identifier.
//
// The marks:
// - an anonymous namespace, "12_GLOBAL__N_1";
// - "L" before the name of a function or variable of internal linkage, "ZL4makevE5Local";
// - a class that the compiler numbers in its file: Clang's "$_0", GCC's "._anon_0";
// - a function that is an operator and is shown to be a class's member neither by its name nor by
//   its parameters, as the name of one of internal linkage bears no "L": a class local to it, or
//   its address as a template argument.
//
// The reader is of bounded depth, so that no nesting can exhaust the stack: a name nested deeper
// than `kMaxDepth` readers is not read.
class ClassLinkageReader {
 public:
  explicit ClassLinkageReader(std::string_view name) : rest_(name) {}

  bool IsOfExternalLinkage() { return Type() && rest_.empty(); }

  // The readers that may be active at once, in less than 32 KiB of stack where the code is
  // optimised: a class template in a namespace nested 85 levels deep in its own arguments, 63 where
  // it is variadic, or a type argument of 252 '*'.
  static constexpr int kMaxDepth = 256;

 private:
  // What an unqualified name is, for the rule on operators.
  enum class Kind { kOther, kClass, kOperator, kMemberOperator };

  // Counts a reader while it is active.
  class Deeper {
   public:
    explicit Deeper(int& depth) : depth_(++depth) {}
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;
    ~Deeper() { --depth_; }
    [[nodiscard]] bool TooDeep() const { return depth_ > kMaxDepth; }

   private:
    int& depth_;
  };

  static bool IsDigit(char character) { return character >= '0' && character <= '9'; }

  [[nodiscard]] char Next(std::size_t ahead = 0) const {
    return ahead < rest_.size() ? rest_[ahead] : '\0';
  }
  bool Take(char character) {
    if (Next() != character) return false;
    rest_.remove_prefix(1);
    return true;
  }
  bool Take(std::string_view prefix) {
    if (!rest_.starts_with(prefix)) return false;
    rest_.remove_prefix(prefix.size());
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
  // Reads parts with `read` up to `end`, which it takes, and answers whether it read each part
  // whole. A list of one or more parts is read as `read() && Until('E', read)`.
  template <class Read>
  bool Until(char end, Read read) {
    while (!Take(end)) {
      if (!read()) return false;
    }
    return true;
  }
  // "<number>", "n" before it if negative.
  bool Number() {
    Take('n');
    if (!IsDigit(Next())) return false;
    SkipWhile(IsDigit);
    return true;
  }
  // "[<seq-id>] _", of a substitution, a template's parameter or an unnamed class.
  bool SeqIdThenUnderscore() {
    SkipWhile([](char character) {
      return IsDigit(character) || (character >= 'A' && character <= 'Z');
    });
    return Take('_');
  }
  // "_ <digit>" or "__ <number> _", after a local name.
  bool Discriminator() {
    if (!Take('_')) return true;
    if (!Take('_')) return TakeOneOf("0123456789");
    return Number() && Take('_');
  }

  // "<length><identifier>", with the marks of an anonymous namespace and of a numbered class.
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
    if (identifier.starts_with("_GLOBAL__N") || identifier.find('.') != std::string_view::npos) {
      return false;
    }
    // Clang's "$_0"; a '$' elsewhere is the identifier's own.
    return !identifier.starts_with("$_") ||
           identifier.substr(2).find_first_not_of("0123456789") != std::string_view::npos;
  }
  // "B <source-name>", any number of them.
  bool AbiTags() {
    while (Take('B')) {
      if (!SourceName()) return false;
    }
    return true;
  }

  // The two letters of an operator, and what the grammar gives it: the count of its operands in an
  // expression (0 where it has a form of its own there), and whether it is a class's member
  // wherever it is declared, or else one of the allocation functions, which are never of internal
  // linkage.
  struct Operator {
    std::string_view code;
    int operands;
    bool ofExternalLinkage;
  };
  static const Operator* FindOperator(std::string_view code) {
    static constexpr auto kOperators = std::to_array<Operator>({
        {"nw", 0, true},  {"na", 0, true},  {"dl", 0, true},  {"da", 0, true},  {"aw", 1, false},
        {"ps", 1, false}, {"ng", 1, false}, {"ad", 1, false}, {"de", 1, false}, {"co", 1, false},
        {"nt", 1, false}, {"pp", 1, false}, {"mm", 1, false}, {"pl", 2, false}, {"mi", 2, false},
        {"ml", 2, false}, {"dv", 2, false}, {"rm", 2, false}, {"an", 2, false}, {"or", 2, false},
        {"eo", 2, false}, {"aS", 2, true},  {"pL", 2, false}, {"mI", 2, false}, {"mL", 2, false},
        {"dV", 2, false}, {"rM", 2, false}, {"aN", 2, false}, {"oR", 2, false}, {"eO", 2, false},
        {"ls", 2, false}, {"rs", 2, false}, {"lS", 2, false}, {"rS", 2, false}, {"eq", 2, false},
        {"ne", 2, false}, {"lt", 2, false}, {"gt", 2, false}, {"le", 2, false}, {"ge", 2, false},
        {"ss", 2, false}, {"aa", 2, false}, {"oo", 2, false}, {"cm", 2, false}, {"pm", 2, false},
        {"ix", 2, true},  {"qu", 3, false}, {"pt", 0, true},  {"cl", 0, true},  {"cv", 0, true},
        {"li", 0, false},
    });

    for (const Operator& entry : kOperators) {
      if (entry.code == code) return &entry;
    }
    return nullptr;
  }

  // What a name ends in: the kind of its last unqualified name, the operator that this is, if one
  // of the table, and whether template arguments follow it.
  struct Ending {
    Kind kind = Kind::kOther;
    const Operator* operation = nullptr;
    bool templated = false;
  };

  // Whether an operator that takes these parameters is a class's member, as its name may not show:
  // the letters of an operator tell how many operands its declaration takes, a pack as one, and a
  // member takes the first as `this`, one parameter fewer than a non-member. A member ++ or --
  // after its operand takes an int as well, where a non-member of one parameter needs one of class
  // or enumeration type. `last` is the type of the last parameter, "v" where there is none.
  static bool IsMember(const Operator& operation, int parameters, std::string_view last) {
    if (last == "v") parameters = 0;
    if (parameters == operation.operands - 1) return true;
    const bool increment = operation.code == "pp" || operation.code == "mm";
    return increment && parameters == 1 && last == "i";
  }

  // "<operator-name>": two letters, with the type of a conversion, the suffix of a literal
  // operator, or a vendor's name.
  bool OperatorName(Ending& ending) {
    const std::string_view code = rest_.substr(0, 2);
    if (code.size() == 2 && code[0] == 'v' && IsDigit(code[1])) {
      rest_.remove_prefix(2);
      ending.kind = Kind::kOperator;
      return SourceName();
    }
    const Operator* const found = FindOperator(code);
    if (found == nullptr) return false;
    rest_.remove_prefix(2);
    ending.kind = found->ofExternalLinkage ? Kind::kMemberOperator : Kind::kOperator;
    ending.operation = found;
    if (code == "cv") return Type();
    if (code == "li") return SourceName();
    return true;
  }

  // "<unqualified-name>", with its tags: a source name, an operator, a constructor or destructor,
  // an unnamed class or a closure, or a structured binding, or "L <source-name>".
  bool UnqualifiedName(Ending& ending) {
    ending = {};
    if (Take('L')) {
      // The mark of internal linkage, where the grammar puts it: the function or variable of this
      // name, as in "ZL4makevE5Local", may have a namesake in another file, and so may a class
      // local to it, or its closure. Refused here, whatever follows.
      return false;
    }
    if (IsDigit(Next())) {
      if (!SourceName()) return false;
    } else if (Next() >= 'a' && Next() <= 'z') {
      if (!OperatorName(ending)) return false;
    } else if (Take('C')) {  // C1 to C5, or an inheriting constructor, CI1 or CI2 and its base.
      if (Take('I')) {
        if (!TakeOneOf("12") || !Type()) return false;
      } else if (!TakeOneOf("12345")) {
        return false;
      }
    } else if (Next() == 'D' && IsDigit(Next(1))) {  // D0 to D5.
      rest_.remove_prefix(1);
      if (!TakeOneOf("012345")) return false;
    } else if (Take("DC")) {
      const auto name = [this] { return SourceName(); };
      if (!name() || !Until('E', name)) return false;
    } else if (Take("Ut")) {
      ending.kind = Kind::kClass;
      if (!SeqIdThenUnderscore()) return false;
    } else if (Take("Ul")) {  // "Ul <template-param-decl>* <type>+ E [<number>] _".
      ending.kind = Kind::kClass;
      while (Next() == 'T' && std::string_view("yknpt").find(Next(1)) != std::string_view::npos) {
        if (!TemplateParamDecl()) return false;
      }
      if (!Types() || !SeqIdThenUnderscore()) return false;
    } else {
      return false;
    }
    return AbiTags();
  }

  // "<template-param-decl>" of a lambda: Ty, Tk <name>, Tn <type>, Tt <decl>* E or Tp <decl>.
  bool TemplateParamDecl() {
    const Deeper deeper(depth_);
    if (deeper.TooDeep() || !Take('T')) return false;
    if (Take('y')) return true;
    if (Take('k')) {
      Ending ending;
      return Name(ending);
    }
    if (Take('n')) return Type();
    if (Take('p')) return TemplateParamDecl();
    return Take('t') && Until('E', [this] { return TemplateParamDecl(); });
  }

  // "<template-param>": T_, T <number> _, or a level's, TL <number> __ or TL <number> _ <number> _.
  bool TemplateParam() {
    if (!Take('T')) return false;
    if (Take('L')) {
      if (!Number() || !Take('_')) return false;
    }
    return SeqIdThenUnderscore();
  }

  // "<substitution>" after its S, or std's "St", which a name follows.
  bool Substitution() { return TakeOneOf("tabsiod") || SeqIdThenUnderscore(); }

  // "<function-param>" after its "f": fp <CV> [<number>] _, fL <number> p <CV> [<number>] _, fpT.
  bool FunctionParam() {
    if (Take('L')) {
      if (!Number() || !Take('p')) return false;
    } else if (!Take('p')) {
      return false;
    } else if (Take('T')) {
      return true;
    }
    while (TakeOneOf("rVK")) {
    }
    SkipWhile(IsDigit);
    return Take('_');
  }

  // "<name>": nested, local or unscoped, with its template arguments. `ending.kind` is the last
  // unqualified name's, and kOperator where the name ends in an operator that it does not show to
  // be a class's member: not of a class that the name shows to be one.
  bool Name(Ending& ending) {
    const Deeper deeper(depth_);
    if (deeper.TooDeep()) return false;
    ending = {};
    if (Take('N')) return NestedName(ending);
    if (Take('Z')) return LocalName(ending);
    Take("St");
    if (!UnqualifiedName(ending)) return false;
    ending.templated = Next() == 'I';
    return !ending.templated || TemplateArgs();
  }

  // After its N: "[<CV-qualifiers>] [<ref-qualifier>] <prefix> <unqualified-name> E", where the
  // prefix may hold template parameters, decltypes, substitutions, template arguments and "M",
  // after a variable whose initializer holds the rest.
  bool NestedName(Ending& ending) {
    bool ofMember = false;
    while (TakeOneOf("rVKROH")) ofMember = true;
    bool afterClass = false;
    const auto prefix = [&] {
      Ending part;
      if (Take('S')) {
        if (!Substitution()) return false;
      } else if (Next() == 'T') {
        if (!TemplateParam()) return false;
        part.kind = Kind::kClass;
      } else if (Next() == 'D' && (Next(1) == 't' || Next(1) == 'T')) {
        if (!Type()) return false;
        part.kind = Kind::kClass;
      } else if (Take('M')) {
        return true;
      } else if (!UnqualifiedName(part)) {
        return false;
      }
      part.templated = Next() == 'I';
      if (part.templated && !TemplateArgs()) return false;
      if (part.kind == Kind::kOperator && (ofMember || afterClass)) {
        part.kind = Kind::kMemberOperator;
      }
      ending = part;
      afterClass = part.templated || part.kind == Kind::kClass;
      return true;
    };
    return prefix() && Until('E', prefix);
  }

  // After its Z: "<encoding> E <entity> [<discriminator>]", "<encoding> E s [<discriminator>]" for
  // a string literal, or "<encoding> E d [<number>] _ <entity>" for a default argument's.
  bool LocalName(Ending& ending) {
    if (!Encoding()) return false;
    if (Take('s')) return Discriminator();
    if (Take('d')) {
      SkipWhile(IsDigit);
      if (!Take('_')) return false;
    }
    return Name(ending) && Discriminator();
  }

  // "<encoding>" of a function or variable, its name and the types of its parameters, up to the E
  // that closes a local name or a template argument. Of an operator that neither its name nor its
  // parameters show to be a class's member, it answers no.
  bool Encoding() {
    Ending ending;
    if (!Name(ending)) return false;
    if (ending.kind != Kind::kOperator) return Until('E', [this] { return Type(); });
    // The type of a function template begins with what it returns.
    if (ending.templated && !Type()) return false;
    int parameters = 0;
    std::string_view last;
    const auto parameter = [&] {
      const std::string_view from = rest_;
      if (!Type()) return false;
      last = from.substr(0, from.size() - rest_.size());
      ++parameters;
      return true;
    };
    return Until('E', parameter) && ending.operation != nullptr &&
           IsMember(*ending.operation, parameters, last);
  }

  // "I <template-arg>* E".
  bool TemplateArgs() {
    const Deeper deeper(depth_);
    return !deeper.TooDeep() && Take('I') && TemplateArgsUntilE();
  }

  // "<template-arg>* E".
  bool TemplateArgsUntilE() {
    return Until('E', [this] { return TemplateArg(); });
  }

  // "<template-arg>": a type, "X <expression> E", a literal or an entity, or a pack, "J ... E".
  bool TemplateArg() {
    if (Take('L')) return Literal();
    if (Take('X')) return Expression() && Take('E');
    if (Take('J')) return Pack();
    return Type();
  }

  // After its J: "<template-arg>* E".
  bool Pack() {
    const Deeper deeper(depth_);
    return !deeper.TooDeep() && TemplateArgsUntilE();
  }

  // "<expr-primary>" after its L: an entity, "_Z <encoding> E", or a value of a type, "<type>
  // [n] <digits> [_ <digits>] E", with no value for a string or nullptr.
  bool Literal() {
    if (Take("_Z")) return Encoding();
    if (!Type()) return false;
    const auto isValue = [](char character) {
      return IsDigit(character) || (character >= 'a' && character <= 'f');
    };
    Take('n');
    SkipWhile(isValue);
    if (Take('_')) SkipWhile(isValue);
    return Take('E');
  }

  bool Type() {
    const Deeper deeper(depth_);
    if (deeper.TooDeep()) return false;
    if (TakeOneOf("rVKPROCG")) return Type();  // Qualified, a pointer, a reference, or complex.
    if (TakeOneOf("vwbcahstijlmxynofdegz")) return true;
    // A vendor's qualifier, before a type, or a vendor's type.
    if ((Next() == 'U' && IsDigit(Next(1))) || Next() == 'u') {
      const bool qualifier = Take('U');
      Take('u');
      if (!SourceName() || (Next() == 'I' && !TemplateArgs())) return false;
      return !qualifier || Type();
    }
    if (Take('D')) return TypeAfterD();
    if (Take('F')) return FunctionType();
    if (Take('A')) {  // "A <number> _ <type>", or of an expression's size, or of none.
      if (IsDigit(Next())) {
        SkipWhile(IsDigit);
      } else if (Next() != '_' && !Expression()) {
        return false;
      }
      return Take('_') && Type();
    }
    if (Take('M')) return Type() && Type();
    if (Next() == 'T') {
      if (Next(1) == 's' || Next(1) == 'u' || Next(1) == 'e') {  // Elaborated, "Ts <name>".
        rest_.remove_prefix(2);
        Ending ending;
        return Name(ending);
      }
      return TemplateParam() && (Next() != 'I' || TemplateArgs());
    }
    if (Next() == 'S' && Next(1) != 't') {
      rest_.remove_prefix(1);
      if (!Substitution()) return false;
      return Next() != 'I' || TemplateArgs();
    }
    Ending ending;
    return Name(ending);
  }

  // A type whose code begins with D.
  bool TypeAfterD() {
    if (TakeOneOf("dfehisuacn")) return true;  // Of the standard, decltype(auto) and auto.
    if (Take('p')) return Type();              // A pack's expansion.
    if (TakeOneOf("tT")) return Expression() && Take('E');  // decltype
    if (Take('o')) return ExceptionsThenFunctionType();
    if (Take('O')) return Expression() && Take('E') && ExceptionsThenFunctionType();
    if (Take('w')) return Types() && ExceptionsThenFunctionType();
    if (Take('x')) return Take('F') && FunctionType();
    if (Take('v')) {  // A vector, "Dv <number> _ <type>" or "Dv _ <expression> _ <type>".
      if (Take('_')) {
        if (!Expression()) return false;
      } else {
        SkipWhile(IsDigit);
      }
      return Take('_') && Type();
    }
    if (Take('F')) {  // "DF <number> _", "DF <number> x" or "DF16b".
      if (!Number()) return false;
      return TakeOneOf("_xb");
    }
    if (TakeOneOf("BU")) {  // _BitInt, of a number or an expression.
      if (IsDigit(Next())) {
        SkipWhile(IsDigit);
      } else if (!Expression()) {
        return false;
      }
      return Take('_');
    }
    return false;
  }

  // After "Do", "DO ... E" or "Dw ... E": "[Dx] F ...".
  bool ExceptionsThenFunctionType() {
    Take("Dx");
    return Take('F') && FunctionType();
  }

  // After its F: "[Y] <type>+ [<ref-qualifier>] E".
  bool FunctionType() {
    Take('Y');
    // A ref-qualifier stands before the E; an R or an O before anything else is a reference.
    const auto parameter = [this] {
      if (rest_.starts_with("RE") || rest_.starts_with("OE")) {
        rest_.remove_prefix(1);
        return true;
      }
      return Type();
    };
    return Type() && Until('E', parameter);
  }

  // "<type>+ E".
  bool Types() {
    const auto type = [this] { return Type(); };
    return type() && Until('E', type);
  }

  bool Expression() {
    const Deeper deeper(depth_);
    if (deeper.TooDeep()) return false;
    if (Take('L')) return Literal();
    if (Next() == 'T') return TemplateParam();
    if (Next() == 'f' && (Next(1) == 'p' || (Next(1) == 'L' && IsDigit(Next(2))))) {
      rest_.remove_prefix(1);
      return FunctionParam();
    }
    if (IsDigit(Next()) || rest_.starts_with("on") || rest_.starts_with("dn")) {
      return BaseUnresolvedName();
    }
    if (Take('u')) {  // A vendor's expression, "u <source-name> <template-arg>* E".
      return SourceName() && TemplateArgsUntilE();
    }
    if (Take("gs")) {  // Of the global scope.
      if (Take("sr")) return QualifiedUnresolvedName();
      if (Take("nw") || Take("na")) return NewExpression();
      if (Take("dl") || Take("da")) return Expression();
      return BaseUnresolvedName();
    }
    const std::string_view code = rest_.substr(0, 2);
    if (code.size() < 2) return false;
    rest_.remove_prefix(2);
    if (code == "sr") return QualifiedUnresolvedName();
    if (code == "nw" || code == "na") return NewExpression();
    if (code == "cv") {  // "cv <type> <expression>", or of a list, "cv <type> _ <expression>* E".
      if (!Type()) return false;
      return Take('_') ? ExpressionsUntilE() : Expression();
    }
    if (code == "cl") return Expression() && ExpressionsUntilE();
    if (code == "cp") return BaseUnresolvedName() && ExpressionsUntilE();
    if (code == "tl") return Type() && BracedUntilE();
    if (code == "il") return BracedUntilE();
    if (code == "dc" || code == "sc" || code == "cc" || code == "rc") return Type() && Expression();
    if (code == "ti" || code == "st" || code == "at") return Type();
    if (code == "te" || code == "sz" || code == "az" || code == "nx" || code == "tw" ||
        code == "sp" || code == "dl" || code == "da") {
      return Expression();
    }
    if (code == "tr") return true;
    if (code == "dt" || code == "pt") return Expression() && UnresolvedName();
    if (code == "ds") return Expression() && Expression();
    if (code == "sZ") return Next() == 'T' ? TemplateParam() : Take('f') && FunctionParam();
    if (code == "sP") return TemplateArgsUntilE();
    if (code == "fl" || code == "fr" || code == "fL" || code == "fR") {  // Folds.
      const Operator* const folded = FindOperator(rest_.substr(0, 2));
      if (folded == nullptr || folded->operands != 2) return false;
      rest_.remove_prefix(2);
      return Expression() && (code == "fl" || code == "fr" || Expression());
    }
    if (code == "so" || code == "mc") {  // "<type> <expression> [<number>] ..." up to E.
      if (!Type() || !Expression()) return false;
      if (Next() == 'n' || IsDigit(Next())) Number();
      if (code == "so") {
        while (Take('_')) {
          if (Next() == 'n' || IsDigit(Next())) Number();
        }
        Take('p');
      }
      return Take('E');
    }
    if ((code == "pp" || code == "mm") && Take('_')) return Expression();  // Prefix.
    const Operator* const found = FindOperator(code);
    if (found == nullptr || found->operands == 0) return false;
    for (int operand = 0; operand < found->operands; ++operand) {
      if (!Expression()) return false;
    }
    return true;
  }

  // After "nw" or "na": "<expression>* _ <type>", and "E" or an initializer.
  bool NewExpression() {
    if (!Until('_', [this] { return Expression(); }) || !Type()) return false;
    if (Take('E')) return true;
    if (Take("pi")) return ExpressionsUntilE();
    return Take("il") && BracedUntilE();
  }

  bool ExpressionsUntilE() {
    return Until('E', [this] { return Expression(); });
  }

  // "<braced-expression>* E": each an expression after its designators, "di <source-name>",
  // "dx <expression>" or "dX <expression> <expression>".
  bool BracedUntilE() {
    return Until('E', [this] {
      for (;;) {
        if (Take("di")) {
          if (!SourceName()) return false;
        } else if (Take("dx")) {
          if (!Expression()) return false;
        } else if (Take("dX")) {
          if (!Expression() || !Expression()) return false;
        } else {
          return Expression();
        }
      }
    });
  }

  // "<unresolved-name>": "[gs] <base-unresolved-name>", or one after "sr".
  bool UnresolvedName() {
    Take("gs");
    return Take("sr") ? QualifiedUnresolvedName() : BaseUnresolvedName();
  }

  // After "sr": "N <unresolved-type> <simple-id>+ E <base>", "<simple-id>+ E <base>" or
  // "<unresolved-type> <base>".
  bool QualifiedUnresolvedName() {
    const bool qualifiers = Take('N');
    if (!qualifiers && !IsDigit(Next())) return UnresolvedType() && BaseUnresolvedName();
    if (qualifiers && !UnresolvedType()) return false;
    const auto id = [this] { return SimpleId(); };
    return id() && Until('E', id) && BaseUnresolvedName();
  }

  // "<unresolved-type>": a template's parameter, a decltype or a substitution, with arguments.
  bool UnresolvedType() {
    if (Next() == 'T') {
      if (!TemplateParam()) return false;
    } else if (Take("Dt") || Take("DT")) {
      if (!Expression() || !Take('E')) return false;
    } else if (!Take('S') || !Substitution()) {
      return false;
    }
    return Next() != 'I' || TemplateArgs();
  }

  // "<source-name> [<template-args>]".
  bool SimpleId() { return SourceName() && (Next() != 'I' || TemplateArgs()); }

  // "<simple-id>", "on <operator-name> [<template-args>]" or "dn" and a destructor's name.
  bool BaseUnresolvedName() {
    if (Take("on")) {
      Ending ending;
      return OperatorName(ending) && (Next() != 'I' || TemplateArgs());
    }
    if (Take("dn")) return IsDigit(Next()) ? SimpleId() : UnresolvedType();
    return SimpleId();
  }

  std::string_view rest_;
  int depth_ = 0;
};

}  // namespace

bool MayHaveInternalLinkage(std::string_view writtenName) {
  // GCC's mark stands before the name, outside its grammar. It is the one sign of a class local to
  // a static function inside extern "C", whose name GCC writes with no "L", as that of a class
  // local to an inline function there.
  return writtenName.starts_with('*') || !ClassLinkageReader(writtenName).IsOfExternalLinkage();
}

bool MayHaveInternalLinkage(const std::type_info& type) {
  return MayHaveInternalLinkage(std::string_view(WrittenName(type)));
}

}  // namespace QEL_BASE
