#include <algorithm>
#include <set>

#include "Emitters.h"
#include "Names.h"
#include "Text.h"

namespace qelgen {
namespace {

constexpr std::string_view kHeader = R"(
#pragma once

${includes}

namespace STEP_KOVIX {

${documentation}
class QEL_EXPORT ${name} `: ${bases} {
  friend class EXPRESS_CLASSES_KOVIX_Factory;

  ${memberTable}

 public:
  ${members}

  ${name}(`const ${name}& other);
  ${name}& operator=(`const ${name}& other);

  ${getMember}
  void Accept(QEL_BASE::QelEntityVisitor* visitor) override;

 protected:
  ${name}();
  ~${name}() override;

  static QEL_BASE::QelEntity* New();
};

}  // namespace STEP_KOVIX
)";

constexpr std::string_view kMemberTable = "QEL_BASE::QelAttribute* memberTable[${size}];";

constexpr std::string_view kGetMemberDeclaration = R"(
using QEL_BASE::QelEntity::GetMember;
QEL_BASE::QelAttribute* GetMember(int index) override;)";

// The names that the source gives parameters and variables have a letter in upper case, which no
// attribute's name has, so that none of them hides a member. Accept hands the visitor to a
// function that stands with the visitor's methods, so that a class's source does not read the
// visitor's header, which every class added changes; it takes Accept's arguments in their order,
// so that Accept is one jump.
constexpr std::string_view kSource = R"(
${include}

namespace STEP_KOVIX {

void VisitAs${name}(`${name}* visitedEntity, `QEL_BASE::QelEntityVisitor* anyVisitor);

${name}::`${name}() {
  ${fillTable}
}

${name}::`${name}(`const ${name}& otherEntity)
    : ${copyParts} {
  ${fillTable}
}

${name}& `${name}::operator=(`const ${name}& otherEntity) {
  ${assignParts}
  return *this;
}

${name}::`~${name}() = default;

QEL_BASE::QelEntity* `${name}::New() {
  return new ${name};
}

${getMember}

void ${name}::Accept(`QEL_BASE::QelEntityVisitor* anyVisitor) {
  VisitAs${name}(this, anyVisitor);
}

}  // namespace STEP_KOVIX
)";

constexpr std::string_view kGetMemberDefinition = R"(
QEL_BASE::QelAttribute* `${name}::GetMember(int memberIndex) {
  return memberIndex >= 0 && memberIndex < ${size} ? memberTable[memberIndex] : nullptr;
}
)";

std::string NameOf(const Entity* entity) { return entity->name.text; }

// Every ancestor's header, each after those of its own ancestors, from the root: each header that
// it includes finds those of its ancestors read already, so that headers nest no deeper than two,
// however long the chain of supertypes is, and no compiler's limit on nesting is met.
std::string Includes(const Entity& entity) {
  std::set<std::string> includes = {Include("frame/SchemaCheck.h")};
  if (entity.supertypes.empty()) includes.insert("#include <QelBase/QelEntity.h>");
  for (const Member& member : entity.members) {
    if (member.holderIsInSchema) {
      includes.insert(IncludeType(member.holder));
    } else if (member.holder == "QelAggregation") {
      includes.insert("#include <QelBase/QelAggregation.h>");
    } else {
      includes.insert("#include <QelBase/QelSimpleHolders.h>");
    }
  }
  const std::string ancestors =
      Lines(entity.ancestors, [](const Entity* ancestor) { return IncludeEntity(*ancestor); });
  return Join(includes, "\n") + (ancestors.empty() ? "" : "\n\n" + ancestors);
}

std::string QualifiedName(const Member& member) {
  return Fill("${owner}::${name}",
              {{"owner", member.owner->name.text}, {"name", member.identifier}});
}

std::string Remark(const Member& member) {
  if (member.role == Role::Inverse) return " inverse";
  if (member.role == Role::Redeclared) return " in place of " + QualifiedName(*member.origin);
  return "";
}

// The type number, and the positions that the members of the class itself do not show.
std::string Documentation(const Entity& entity) {
  std::string inherited;
  for (const Member* member : entity.positions) {
    if (member->owner == &entity) continue;
    inherited += Fill("\n///   [${position}] ${member}${remark}",
                      {{"position", std::to_string(entity.PositionOf(*member))},
                       {"member", QualifiedName(*member)},
                       {"remark", member->role == Role::Inverse ? " inverse" : ""}});
  }
  return Fill("/// Entity type ${number}.${heading}${inherited}",
              {{"number", std::to_string(entity.number)},
               {"heading", inherited.empty() ? "" : " Inherited positions:"},
               {"inherited", inherited}});
}

std::string Declaration(const Member& member) {
  return Fill("${namespace}${holder} ${name};",
              {{"namespace", member.holderIsInSchema ? "" : "QEL_BASE::"},
               {"holder", member.holder},
               {"name", member.identifier}});
}

std::string Members(const Entity& entity) {
  std::size_t width = 0;
  for (const Member& member : entity.members) width = std::max(width, Declaration(member).size());
  return Lines(entity.members, [&](const Member& member) {
    std::string declaration = Declaration(member);
    declaration.resize(width, ' ');
    return Fill("${declaration}  ///< [${position}]${remark}",
                {{"declaration", declaration},
                 {"position", std::to_string(entity.PositionOf(member))},
                 {"remark", Remark(member)}});
  });
}

std::string Bases(const Entity& entity) {
  if (entity.supertypes.empty()) return "public virtual QEL_BASE::QelEntity";
  return Join(entity.supertypes, ", `",
              [](const Entity* supertype) { return "public virtual " + NameOf(supertype); });
}

// A class without attributes has neither a table nor a GetMember of its own.
std::string IfAttributes(const Entity& entity, std::string_view pattern) {
  if (entity.positions.empty()) return "";
  return Fill(pattern,
              {{"name", entity.name.text}, {"size", std::to_string(entity.positions.size())}});
}

std::string FillTable(const Entity& entity) {
  return Lines(entity.positions, [&](const Member* member) {
    const bool isOwn = member->owner == &entity;
    return Fill("memberTable[${position}] = `&this->${member};",
                {{"position", std::to_string(entity.PositionOf(*member))},
                 {"member", isOwn ? member->identifier : QualifiedName(*member)}});
  });
}

// The most derived class constructs every virtual base, so all ancestors are named.
std::string CopyParts(const Entity& entity) {
  std::vector<std::string> parts = {"QelEntity(otherEntity)"};
  for (const Entity* ancestor : entity.ancestors) {
    parts.push_back(NameOf(ancestor) + "(otherEntity)");
  }
  for (const Member& member : entity.members) {
    parts.push_back(Fill("${name}{otherEntity.${name}}", {{"name", member.identifier}}));
  }
  return Join(parts, ",\n      ");
}

std::string AssignParts(const Entity& entity) {
  std::vector<std::string> parts;
  if (entity.supertypes.empty()) parts.emplace_back("QelEntity::operator=(otherEntity);");
  for (const Entity* supertype : entity.supertypes) {
    parts.push_back(NameOf(supertype) + "::operator=(otherEntity);");
  }
  for (const Member& member : entity.members) {
    parts.push_back(Fill("${name} = `otherEntity.${name};", {{"name", member.identifier}}));
  }
  return Join(parts, "\n");
}

std::string Header(const Entity& entity) {
  return Fill(kHeader, {{"includes", Includes(entity)},
                        {"documentation", Documentation(entity)},
                        {"name", entity.name.text},
                        {"bases", Bases(entity)},
                        {"memberTable", IfAttributes(entity, kMemberTable)},
                        {"members", Members(entity)},
                        {"getMember", IfAttributes(entity, kGetMemberDeclaration)}});
}

std::string Source(const Entity& entity) {
  return Fill(kSource, {{"include", IncludeEntity(entity)},
                        {"name", entity.name.text},
                        {"fillTable", FillTable(entity)},
                        {"copyParts", CopyParts(entity)},
                        {"assignParts", AssignParts(entity)},
                        {"getMember", IfAttributes(entity, kGetMemberDefinition)}});
}

}  // namespace

void EmitEntities(const Model& model, Files& out) {
  for (const Entity& entity : model.entities) {
    out[PathOf(entity) + ".h"] = Finish(entity.name.where.file, Header(entity));
    out[PathOf(entity) + ".cpp"] = Finish(entity.name.where.file, Source(entity));
  }
}

}  // namespace qelgen
