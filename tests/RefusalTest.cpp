// Every refusal that names a text given by the caller, or printed by a host's holder. It has a
// process of its own because it registers records, which the totals of the other tests leave out.
#include <QelKOVIX/types/KNOT_TYPE.h>
#include <QelKOVIX/types/MEASURE_VALUE.h>
#include <QelKOVIX/types/SI_PREFIX.h>
#include <QelKOVIX/types/TRIMMING_SELECT.h>

#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "Support.h"

namespace QEL_BASE {
namespace {

using testing::HasSubstr;
using testing::Not;

// A host's enumeration, with a map of its own.
class Prefix : public QelEnumeration {
 public:
  Prefix() : QelEnumeration(&CopyAs<Prefix>) {}

  void SetQelEnumeration(const std::string& literal) override {
    static const LiteralMap kLiterals = {{"MILLI", 0}, {"KILO", 1}};
    QelEnumeration::SetQelEnumeration(literal, &kLiterals);
  }
};

// A host's enumeration, which takes a literal of the map that it is given.
class Listed : public QelEnumeration {
 public:
  Listed() : QelEnumeration(&CopyAs<Listed>) {}

  void SetQelEnumeration(const std::string& literal, const LiteralMap& literals) {
    QelEnumeration::SetQelEnumeration(literal, &literals);
  }
  void SetQelEnumeration(int position, const LiteralMap& literals) {
    QelEnumeration::SetQelEnumeration(position, &literals);
  }
};

// A host's select, whose class lists its types as it likes: a name on each line.
class Shade : public QelSelect {
 public:
  Shade() : QelSelect(&kClass) {}

 private:
  static constexpr QelSelectClass kClass{.copier = &CopyAs<Shade>, .types = "GREY\nRGB_COLOUR"};
};

// A host's class derived from a generated enumeration, and one that says it is ours, as only the
// generated ones may, with the copier of another class.
class HostPrefix : public STEP_KOVIX::SI_PREFIX {};
class ClaimingPrefix : public QelEnumeration {
 public:
  ClaimingPrefix() : QelEnumeration(&CopyAs<QelEnumeration>, OwnClass()) {}
};

// A host's enumeration of one name with the base runtime's literal of a select, each in an
// anonymous namespace of its own file.
class UntypedLiteral : public QelEnumeration {
 public:
  UntypedLiteral() : QelEnumeration(&CopyAs<UntypedLiteral>) {}
};

// A host's holder of a kind that no visitor knows, which prints what it holds as it is.
class RawText : public QelAttribute {
 public:
  explicit RawText(std::string text) : text_(std::move(text)) {}

  std::string ToString() override { return text_; }
  void Accept(QelAttributeVisitor* /*visitor*/) override {}

 private:
  std::string text_;
};

struct Widget : virtual QelEntity {
  static QelEntity* New() { return new Widget; }
};

// For records registered under many names: a class stands for one record.
QelEntity* MakesNothing() { return nullptr; }

QelEntityRuntimeType* NewRecord(const std::string& name, QelEntityRuntimeType::Factory factory) {
  return new QelEntityRuntimeType(name, "TOYS", factory, 0, 0, 0, false, nullptr, nullptr, nullptr,
                                  1);
}

TEST(Refusal, NamesTheCallersTextWholeAndOnOneLine) {
  using Text = const std::string&;
  const std::vector<std::pair<const char*, std::function<void(Text)>>> refusals = {
      {"a real, a literal", [](Text text) { QelReal().SetQelEnumeration(text); }},
      {"a real, a type name", [](Text text) { QelReal().AddQelSelectTypeName(text); }},
      {"a real, a host's element", [](Text text) { QelReal().AddValue(new RawText(text)); }},
      {"a host's holder, a getter", [](Text text) { RawText(text).GetQelReal(); }},
      {"a copy of a host's holder",
       [](Text text) {
         QelAggregation list;
         list.AddValue(new RawText(text));
         const QelAggregation copy(list);
       }},
      {"an enumeration", [](Text text) { STEP_KOVIX::KNOT_TYPE().SetQelEnumeration(text); }},
      {"a host's enumeration", [](Text text) { Prefix().SetQelEnumeration(text); }},
      {"a host's enumeration, its literals",
       [](Text text) {
         Listed().SetQelEnumeration("NOPE", {{"RED", 0}, {text, 1}});
       }},
      {"a host's enumeration, its literals by position",
       [](Text text) {
         Listed().SetQelEnumeration(2, {{"RED", 0}, {text, 1}});
       }},
      {"a select, a literal",
       [](Text text) { STEP_KOVIX::MEASURE_VALUE().SetQelEnumeration(text); }},
      {"a select, a type name", [](Text text) { QelSelect().AddQelSelectTypeName(text); }},
      {"an admin, a class name",
       [](Text text) { QelObjectAdmin().CreateEntity(text, "STEP_KOVIX", 1); }},
      {"an admin, a schema name",
       [](Text text) { QelObjectAdmin().CreateEntity("POINT", text, 1); }},
      // Asked for by the text reversed, which no schema is, so that each text gives a message of
      // its own however many of them are registered.
      {"an admin, the registered schemas",
       [](Text text) {
         QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
         if (registry.GetEntityRuntimeType("LISTED", text) == nullptr) {
           registry.RegisterEntityRuntimeType(
               new QelEntityRuntimeType("LISTED", text, &MakesNothing, 0, 0, 0, false, nullptr,
                                        nullptr, nullptr, 1),
               "");
         }
         QelObjectAdmin().CreateEntity("POINT", std::string(text.rbegin(), text.rend()), 1);
       }},
      {"a factory, a name",
       [](Text text) {
         struct Factory : QelObjectFactory {
           using QelObjectFactory::Add;
         };
         std::vector<std::string>* list = nullptr;
         Factory().Add(list, text, false);
       }},
      {"a record without a factory", [](Text text) { delete NewRecord(text, nullptr); }},
      {"a record whose factory makes nothing",
       [](Text text) {
         const std::unique_ptr<QelEntityRuntimeType> record(
             NewRecord(text, [] { return static_cast<QelEntity*>(nullptr); }));
         std::ignore = record->CreateInstance();
       }},
      {"a record, a null list",
       [](Text text) {
         const std::unique_ptr<QelEntityRuntimeType> record(NewRecord(text, &Widget::New));
         record->AttachInstanceList(1, nullptr);
       }},
      {"a record registered twice",
       [](Text text) {
         QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
         registry.RegisterEntityRuntimeType(NewRecord(text, &MakesNothing), "");
         registry.RegisterEntityRuntimeType(NewRecord(text, &MakesNothing), "");
       }},
  };
  // Each text, and how a message shows it. The last is what a message shows for the second, which
  // only the doubled backslashes tell apart from it.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {std::string("MIL\0LI", 6), "MIL\\X\\00LI"},
      {"MILLI\nPETA", "MILLI\\X\\0APETA"},
      {"\t\u00e9t\u00e9\x7F", "\\X\\09\u00e9t\u00e9\\X\\7F"},
      {"MILLI\\X\\0APETA", R"(MILLI\\X\\0APETA)"}};

  for (const auto& [call, refuse] : refusals) {
    std::set<std::string> messages;
    for (const auto& [text, shown] : texts) {
      SCOPED_TRACE(std::string(call) + ", " + shown);
      try {
        refuse(text);
        ADD_FAILURE() << "not refused";
      } catch (const std::exception& error) {
        const std::string message = error.what();  // Up to the first NUL, as a host reads it.
        EXPECT_THAT(message, HasSubstr(shown));
        EXPECT_THAT(message, Not(HasSubstr("\n")));
        messages.insert(message);
      }
    }
    EXPECT_EQ(messages.size(), texts.size()) << call << ": two texts give one message";
  }
}

// Each call names an entity type by two texts, and no two pairs of texts give one message, however
// the texts hold the marks that join or quote the names.
TEST(Refusal, NamesATypeByTwoTextsThatNeverRunTogether) {
  using Text = const std::string&;
  const std::vector<std::pair<const char*, std::function<void(Text, Text)>>> refusals = {
      {"an admin",
       [](Text className, Text schemaName) {
         QelObjectAdmin().CreateEntity(className, schemaName, 1);
       }},
      {"a record without a factory",
       [](Text className, Text schemaName) {
         delete new QelEntityRuntimeType(className, schemaName, nullptr, 0, 0, 0, false, nullptr,
                                         nullptr, nullptr, 1);
       }},
      {"a record whose factory makes nothing",
       [](Text className, Text schemaName) {
         const QelEntityRuntimeType record(
             className, schemaName, [] { return static_cast<QelEntity*>(nullptr); }, 0, 0, 0, false,
             nullptr, nullptr, nullptr, 1);
         std::ignore = record.CreateInstance();
       }},
      {"a record, a null list",
       [](Text className, Text schemaName) {
         QelEntityRuntimeType record(className, schemaName, &Widget::New, 0, 0, 0, false, nullptr,
                                     nullptr, nullptr, 1);
         record.AttachInstanceList(1, nullptr);
       }},
      {"a record registered twice",
       [](Text className, Text schemaName) {
         QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
         for (int time = 0; time < 2; ++time) {
           registry.RegisterEntityRuntimeType(
               new QelEntityRuntimeType(className, schemaName, &MakesNothing, 0, 0, 0, false,
                                        nullptr, nullptr, nullptr, 1),
               "");
         }
       }},
  };
  // Each pair, and how a message shows it.
  const std::vector<std::tuple<std::string, std::string, std::string>> pairs = {
      {"B::C", "A", "'B::C' of schema 'A'"},
      {"C", "A::B", "'C' of schema 'A::B'"},
      {"C' of schema 'A", "B", "'C'' of schema ''A' of schema 'B'"},
      {"C", "A' of schema 'B", "'C' of schema 'A'' of schema ''B'"}};

  for (const auto& [call, refuse] : refusals) {
    std::set<std::string> messages;
    for (const auto& [className, schemaName, shown] : pairs) {
      SCOPED_TRACE(std::string(call) + ", " + shown);
      try {
        refuse(className, schemaName);
        ADD_FAILURE() << "not refused";
      } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), HasSubstr(shown));
        messages.insert(error.what());
      }
    }
    EXPECT_EQ(messages.size(), pairs.size()) << call << ": two pairs give one message";
  }
}

// A host's enumeration lists its literals quoted, as a refusal names the schemas, so that no two
// maps give one message however their texts hold the marks that join or quote them.
TEST(Refusal, ListsTheLiteralsOfAHostsEnumerationThatNeverRunTogether) {
  const std::vector<std::pair<QelEnumeration::LiteralMap, std::string>> maps = {
      {{{"A, B", 0}}, "its literals are 'A, B'"},
      {{{"A", 0}, {"B", 1}}, "its literals are 'A', 'B'"},
      {{{"A', 'B", 0}}, "its literals are 'A'', ''B'"},
      {{{"A'", 0}, {"'B", 1}}, "its literals are 'A''', '''B'"}};
  for (const bool byPosition : {false, true}) {
    std::set<std::string> messages;
    for (const auto& [literals, shown] : maps) {
      SCOPED_TRACE(shown);
      try {
        byPosition ? Listed().SetQelEnumeration(2, literals)
                   : Listed().SetQelEnumeration("C", literals);
        ADD_FAILURE() << "not refused";
      } catch (const std::invalid_argument& error) {
        EXPECT_THAT(error.what(), HasSubstr(shown));
        messages.insert(error.what());
      }
    }
    EXPECT_EQ(messages.size(), maps.size()) << "two maps give one message";
  }
}

// A value of ours shows as its `ToString` writes it, which escapes a string's text once. A host's
// text is escaped, and so is one of ours that holds a host's element anywhere: an element that
// writes a line break and one that writes the escape of a line break give two texts.
// A refusal of a value says what the holder takes, and quotes the caller's text as every message
// does.
TEST(Refusal, NamesWhatTheHolderTakes) {
  const std::vector<std::pair<std::function<void()>, std::string>> refusals = {
      {[] { QelInteger().SetQelString("5"); }, "an integer cannot take the string '5'"},
      {[] { QelAggregation().SetQelReal(2.5); }, "an aggregate cannot take the real 2.5"},
      {[] { QelLink().SetQelEnumeration("T"); }, "a link cannot take the literal 'T'"},
      {[] {
         STEP_KOVIX::TRIMMING_SELECT value;
         value.AddValue(&value);
       },
       "the select STEP_KOVIX::TRIMMING_SELECT cannot take itself as an element; its types are "
       "CARTESIAN_POINT, PARAMETER_VALUE"},
      {[] {
         STEP_KOVIX::TRIMMING_SELECT value;
         value.SetQelReal(1);
         value.AddValue(value.GetQelSelectValue());
       },
       "the select STEP_KOVIX::TRIMMING_SELECT cannot take the value that it holds as an element; "
       "its types are CARTESIAN_POINT, PARAMETER_VALUE"},
      {[] { STEP_KOVIX::TRIMMING_SELECT().SetQelEnumeration("Mili"); },
       "the select STEP_KOVIX::TRIMMING_SELECT cannot take the literal 'Mili', as a literal is "
       "made of A to Z, 0 to 9 and _; its types are CARTESIAN_POINT, PARAMETER_VALUE"},
      {[] { Shade().AddValue(nullptr); },
       R"(the select QEL_BASE::(anonymous namespace)::Shade cannot take a null element; its types )"
       R"(are GREY\X\0ARGB_COLOUR)"},
      {[] { QelSelect().AddQelSelectTypeName("2D"); },
       "a select cannot take the type name '2D', as a type name is a letter, then letters, digits "
       "or underscores"},
      {[] {
         QelSelect value;
         value.SetQelEnumeration("T");
         value.GetQelSelectValue()->SetQelEnumeration("t");
       },
       "the literal of a select cannot be 't', as a literal is made of A to Z, 0 to 9 and _"},
      {[] { STEP_KOVIX::SI_PREFIX().SetQelString("MILLI"); },
       "the enumeration STEP_KOVIX::SI_PREFIX cannot take the string 'MILLI'; a literal is given "
       "with SetQelEnumeration"},
      {[] {
         QelSelect value;
         value.SetQelEnumeration("T");
         value.GetQelSelectValue()->SetQelString("F");
       },
       "the literal of a select cannot take the string 'F'; a literal is given with "
       "SetQelEnumeration"},
      {[] { QelLogical().SetQelString("U"); },
       "a logical cannot take the string 'U'; a literal is given with SetQelEnumeration"},
      {[] { UntypedLiteral().SetQelString("F"); },
       "the enumeration QEL_BASE::(anonymous namespace)::UntypedLiteral cannot take the string "
       "'F'; a literal is given with SetQelEnumeration"},
      {[] { Prefix().SetQelString("KILO"); },
       "the enumeration QEL_BASE::(anonymous namespace)::Prefix cannot take the string 'KILO'; a "
       "literal is given with SetQelEnumeration"},
      {[] { QelObjectAdmin().CreateEntity("CARTESIAN_PIONT", "STEP_KOVIX", 1); },
       "unknown entity type 'CARTESIAN_PIONT' of schema 'STEP_KOVIX'"},
      {[] {
         Listed().SetQelEnumeration("NO\\PE", {{"A\\B", 0}, {"BL\nUE", 1}, {"RED", 2}});
       },
       R"(the enumeration QEL_BASE::(anonymous namespace)::Listed has no literal 'NO\\PE'; its )"
       R"(literals are 'A\\B', 'BL\X\0AUE', 'RED')"},
      {[] { RawText("x").SetQelInteger(1); },
       "the holder QEL_BASE::(anonymous namespace)::RawText cannot take the integer 1"},
      {[] { STEP_KOVIX::KNOT_TYPE().SetQelEnumeration("MILI"); },
       "the enumeration STEP_KOVIX::KNOT_TYPE has no literal 'MILI'; its literals are "
       "UNIFORM_KNOTS, QUASI_UNIFORM_KNOTS, PIECEWISE_BEZIER_KNOTS, UNSPECIFIED"},
      {[] {
         STEP_KOVIX::KNOT_TYPE().SetQelEnumeration(
             static_cast<STEP_KOVIX::KNOT_TYPE::Enumeration>(4));
       },
       "the enumeration STEP_KOVIX::KNOT_TYPE has no position 4; its literals are "
       "UNIFORM_KNOTS, QUASI_UNIFORM_KNOTS, PIECEWISE_BEZIER_KNOTS, UNSPECIFIED, from position 0"},
  };
  for (const auto& [refuse, message] : refusals) {
    EXPECT_THAT(refuse, testing::ThrowsMessage<std::exception>(testing::StrEq(message)));
  }
}

// Beside a string that holds a backslash, which a message shows once where only our holders stand
// in the value, and twice where a host's stands anywhere in it, hidden by a mark or not.
TEST(Refusal, ShowsAValueOfOursAsItIsWritten) {
  using Make = std::function<QelAttribute*()>;
  const auto select = [](const std::function<void(QelSelect&)>& fill) {
    return [fill] {
      auto* value = new STEP_KOVIX::MEASURE_VALUE;
      fill(*value);
      return value;
    };
  };
  const auto prefix = [](const std::function<void(STEP_KOVIX::SI_PREFIX&)>& fill) {
    return [fill] {
      auto* value = new STEP_KOVIX::SI_PREFIX;
      fill(*value);
      return value;
    };
  };
  const auto list = [](const std::vector<Make>& elements, bool omitted = false) {
    return [elements, omitted] {
      auto* value = new QelAggregation;
      for (const Make& element : elements) value->AddValue(element());
      value->SetOmitted(omitted);
      return value;
    };
  };
  const Make milli = prefix([](auto& value) { value.SetQelEnumeration("MILLI"); });
  const Make literal = select([](QelSelect& value) { value.SetQelEnumeration("MILLI"); });
  const Make rawText = [] { return new RawText("r\\s"); };

  const std::vector<std::tuple<const char*, Make, bool>> cases = {
      {"a real", [] { return new QelReal(2.5); }, true},
      {"an integer", [] { return new QelInteger(3); }, true},
      {"a string", [] { return new QelString("it's"); }, true},
      {"a boolean",
       [] {
         auto* value = new QelBoolean;
         value->SetQelEnumeration("T");
         return value;
       },
       true},
      {"a logical",
       [] {
         auto* value = new QelLogical;
         value->SetQelEnumeration("U");
         return value;
       },
       true},
      {"a link", [] { return new QelLink(7); }, true},
      {"a new holder of each kind",
       list({[] { return new QelReal; }, [] { return new QelLink; }, [] { return new QelSelect; },
             [] { return new QelEnumeration; }, [] { return new QelAggregation; }}),
       true},
      {"a generated enumeration", milli, true},
      {"a generated enumeration, omitted", prefix([](auto& value) { value.SetOmitted(true); }),
       true},
      {"a generated enumeration, not provided once more", prefix([](auto& value) {
         value.SetQelEnumeration(STEP_KOVIX::SI_PREFIX::Enumeration::KILO);
         value.SetNotProvided(true);
       }),
       true},
      {"a select's literal", literal, true},
      {"a select that holds a literal, omitted", select([](QelSelect& value) {
         value.SetQelEnumeration("MILLI");
         value.SetOmitted(true);
       }),
       true},
      {"a select that holds a literal, not provided", select([](QelSelect& value) {
         value.SetQelEnumeration("MILLI");
         value.SetNotProvided(true);
       }),
       true},
      {"a plain select of a named real",
       [] {
         auto* value = new QelSelect;
         value->AddQelSelectTypeName("LENGTH_MEASURE");
         value->SetQelReal(2.5);
         return value;
       },
       true},
      {"a generated select of an aggregate of enumerations", select([milli](QelSelect& value) {
         value.AddValue(milli());
         value.AddValue(new QelString("\\"));
       }),
       true},
      {"nested aggregates and selects, some marked",
       list({list({milli, list({literal}, true)}),
             select([literal](QelSelect& value) { value.AddValue(literal()); })}),
       true},
      {"a host's enumeration", [] { return new Prefix; }, false},
      {"a host's class derived from a generated enumeration", [] { return new HostPrefix; }, false},
      {"a host's enumeration that names another class", [] { return new ClaimingPrefix; }, false},
      {"a host's select", [] { return new Shade; }, false},
      {"a host's holder deep in selects and aggregates",
       list({milli, select([rawText](QelSelect& value) { value.AddValue(rawText()); })}), false},
      {"a host's holder in an omitted aggregate", list({rawText}, true), false},
      {"a host's holder in a select that is not provided", select([rawText](QelSelect& value) {
         value.AddValue(rawText());
         value.SetNotProvided(true);
       }),
       false},
  };
  for (const auto& [name, make, isOurs] : cases) {
    SCOPED_TRACE(name);
    QelAggregation value;
    value.AddValue(new QelString("p\\q"));
    value.AddValue(make());
    std::string shown;
    for (const char c : value.ToString()) shown.append(isOurs || c != '\\' ? 1 : 2, c);
    EXPECT_THAT([&] { value.GetQelReal(); },
                testing::ThrowsMessage<std::logic_error>(
                    testing::StrEq("the attribute value " + shown + " is no real")));
  }
}

TEST(Refusal, ShowsAValueAsItIsWrittenOnce) {
  const std::vector<std::pair<std::function<void()>, std::string>> refusals = {
      {[] { QelString("x\ny").GetQelReal(); }, R"(the attribute value 'x\X\0Ay' is no real)"},
      {[] { QelString("back\\slash").GetQelInteger(); },
       R"(the attribute value 'back\\slash' is no integer)"},
      {[] { QelReal().AddValue(new QelString("x\ny")); },
       R"(a real cannot take the element 'x\X\0Ay')"},
      {[] { QelReal().SetQelString("x\ny"); }, R"(a real cannot take the string 'x\X\0Ay')"},
      {[] { RawText("x\ny").GetQelReal(); }, R"(the attribute value x\X\0Ay is no real)"},
      {[] { RawText("back\\slash").GetQelReal(); },
       R"(the attribute value back\\slash is no real)"},
      {[] {
         QelAggregation list;
         list.AddValue(new RawText("x\ny"));
         list.GetQelReal();
       },
       R"(the attribute value (x\X\0Ay) is no real)"},
      {[] {
         QelAggregation list;
         list.AddValue(new RawText(R"(x\X\0Ay)"));
         list.GetQelReal();
       },
       R"(the attribute value (x\\X\\0Ay) is no real)"},
      {[] {
         QelAggregation outer;
         auto* inner = new QelAggregation;
         outer.AddValue(inner);
         inner->AddValue(new QelString("s"));
         inner->AddValue(new RawText("back\\slash"));
         outer.GetQelReal();
       },
       R"(the attribute value (('s',back\\slash)) is no real)"},
  };
  for (const auto& [refuse, message] : refusals) {
    EXPECT_THAT(refuse, testing::ThrowsMessage<std::exception>(testing::StrEq(message)));
  }
}

}  // namespace
}  // namespace QEL_BASE
