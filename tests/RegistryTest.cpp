// The base runtime on its own, with a schema of one entity type.
#include <vector>

#include "Support.h"

namespace QEL_BASE {
namespace {

using testing::ElementsAre;

struct Widget : virtual QelEntity {
  static QelEntity* New() { return new Widget; }
};

struct Factory : QelObjectFactory {
  using QelObjectFactory::Add;
};

TEST(Factory, AddDropsOnlyAnEmptyStartTextAndLeavesTheOldList) {
  std::vector<std::string>* list = nullptr;
  EXPECT_THAT([&] { Factory().Add(list, "early", false); }, FailsWith("early"));

  Factory().Add(list, "head", true);
  Factory().Add(list, "a", false);
  const std::unique_ptr<std::vector<std::string>> first(list);
  Factory().Add(list, "", true);
  Factory().Add(list, "b", false);
  const std::unique_ptr<std::vector<std::string>> second(list);
  EXPECT_THAT(*first, ElementsAre("head", "a"));
  EXPECT_THAT(*second, ElementsAre("b"));
}

TEST(Registry, KnowsATypeByBothNamesAndOnlyOnce) {
  const auto newRecord = [](int number) {
    return new QelEntityRuntimeType("WIDGET", "TOYS", &Widget::New, 0, 0, 0, false, nullptr,
                                    nullptr, nullptr, number);
  };
  QelRuntimeRegistry& registry = *QelRuntimeRegistry::GetInstance();
  const Widget early;
  EXPECT_THAT([&] { early.GetQelClassName(); }, FailsWith("Widget"));

  QelEntityRuntimeType* record = newRecord(1);
  registry.RegisterEntityRuntimeType(record, "");
  EXPECT_THAT([&] { registry.RegisterEntityRuntimeType(newRecord(2), ""); }, FailsWith("WIDGET"));
  EXPECT_THAT([&] { registry.RegisterEntityRuntimeType(record, ""); }, FailsWith("WIDGET"));

  EXPECT_THAT(registry.GetEntityRuntimeTypes(), ElementsAre(record));
  EXPECT_EQ(registry.GetEntityRuntimeType("WIDGET", "TOYS"), record);
  EXPECT_EQ(registry.GetEntityRuntimeType("WIDGET", "TOOLS"), nullptr);
  EXPECT_EQ(early.GetQelClassName(), "WIDGET");
}

}  // namespace
}  // namespace QEL_BASE
