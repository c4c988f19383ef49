// Listeners bound in scene and template files: entries naming an object, a
// component type on it and one of that type's operations.
#include <deque>
#include <string>

#include "engine/data/Reflect.h"

namespace th::detail {

namespace {

// What a binding calls, kept for the life of the process: bindings point at
// it from events that may outlive any one load.
struct BoundOperation {
    const TypeInfo* type; // as the entry named it
    // Points at the string in the type's own operation list, which may belong to a base of `type`.
    const std::string* name;
    const TypeInfo::Operation* operation;
};

// Gives one shared entry for each pair of type and operation. An operation that two types inherit
// gets an entry for each of them, so WriteBindings can give back the type that the file named.
const BoundOperation& Intern(const TypeInfo& type, const std::string& name, const TypeInfo::Operation& op) {
    // A deque leaves earlier entries at their address when emplace_back adds another, which a
    // vector would not. The table is never deleted, so the pointers held by bindings stay good
    // until the process ends.
    static auto* table = new std::deque<BoundOperation>;
    for (const BoundOperation& b : *table) {
        if (b.type == &type && b.operation == &op) return b;
    }
    return table->emplace_back(BoundOperation{&type, &name, &op});
}

// ReadEntry stores this function as the `call` of its bindings. The target is looked up by index
// and generation at each call, so a binding never holds a pointer to it. WriteBindings also
// compares against this address to pick out the bindings made here.
void CallBound(const void* operation, std::uint32_t index, std::uint32_t generation) {
    Object* target = Object::Lookup(index, generation);
    if (!target) return; // destroyed since it was bound
    (*static_cast<const BoundOperation*>(operation)->operation)(*target);
}

// The operation of `type` (or a base) called `name`, with the name as
// registered (the pointer outlives the load).
const std::pair<std::string, TypeInfo::Operation>* FindNamed(const TypeInfo& type, std::string_view name) {
    // The type's own operations are tried before its base's, so a name declared again in a derived
    // type hides the inherited one.
    for (const TypeInfo* t = &type; t; t = t->Base()) {
        for (const auto& entry : t->operations) {
            if (entry.first == name) return &entry;
        }
    }
    return nullptr;
}

// Joins the names with the nearest type first, as in "Open, Close". Empty text lets ReadEntry say
// that the type has none.
std::string OperationNames(const TypeInfo& type) {
    std::string names;
    for (const TypeInfo* t = &type; t; t = t->Base()) {
        for (const auto& entry : t->operations)
            names += (names.empty() ? "" : ", ") + entry.first;
    }
    return names;
}

// A missing member and one that is not a string both give null, so ReadEntry needs a single check
// for them. The result points into `entry` and lives no longer than it.
const std::string* MemberText(const Json& entry, const char* key) {
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

void EntryError(ReadContext& ctx, const std::string& expected, const Json& entry) {
    std::string shown = JsonPreview(entry, 160);
    // JsonPreview may run past its limit, which shows that text was left out: 157 characters and
    // three dots make 160 again.
    if (shown.size() > 160) shown = shown.substr(0, 157) + "...";
    ctx.ErrorText(expected, shown);
}

// The checks go from the shape of the entry to type, object, component and operation. `out` is
// assigned only after the last one, so a refused entry leaves it as it was.
bool ReadEntry(const Json& entry, EventBinding& out, ReadContext& ctx) {
    const std::string* target = entry.is_object() ? MemberText(entry, "target") : nullptr;
    const std::string* typeName = entry.is_object() ? MemberText(entry, "type") : nullptr;
    const std::string* opName = entry.is_object() ? MemberText(entry, "operation") : nullptr;
    if (!target || !typeName || !opName) {
        EntryError(ctx,
                   "a listener {\"target\": <object path>, \"type\": <component type>, \"operation\": <operation>}",
                   entry);
        return false;
    }
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (it.key() != "target" && it.key() != "type" && it.key() != "operation") {
            ctx.Push(it.key());
            ctx.Warning("unknown member");
            ctx.Pop();
        }
    }
    const TypeInfo* type = TypeRegistry::Find(*typeName);
    if (!type || type->kind() != TypeInfo::Kind::Component) {
        EntryError(ctx, "a registered component type", entry);
        return false;
    }
    SceneObject* object = ctx.ResolveObjectPath(*target);
    if (!object) {
        EntryError(ctx, "a target naming an existing object", entry);
        return false;
    }
    Component* component = nullptr;
    // The entry may name a base of the component's actual type. The first match in component order
    // is taken, and a component whose type is not registered cannot match.
    for (const auto& c : object->components()) {
        const TypeInfo* t = TypeRegistry::Of(*c);
        if (t && t->IsA(*type)) {
            component = c.get();
            break;
        }
    }
    if (!component) {
        EntryError(ctx, "a target object with a " + type->name() + " component", entry);
        return false;
    }
    const auto* op = FindNamed(*type, *opName);
    if (!op) {
        const std::string names = OperationNames(*type);
        EntryError(ctx, "an operation of " + type->name() + (names.empty() ? " (it has none)" : " (" + names + ")"),
                   entry);
        return false;
    }
    const Object& o = *component;
    // The name passed on is the registered string, not `opName`, which points into the JSON and
    // goes away with it.
    out = EventBinding{&Intern(*type, op->first, op->second), &CallBound, o.handleIndex(), o.handleGeneration()};
    return true;
}

} // namespace

bool ReadBindings(const Json& j, std::vector<EventBinding>& out, ReadContext& ctx) {
    out.clear();
    // Null stands for no listeners, and `out` is already empty by now.
    if (j.is_null()) return true;
    if (!j.is_array()) {
        ctx.Error("an array of listeners {\"target\", \"type\", \"operation\"}", j);
        return false;
    }
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        ctx.PushIndex(i);
        EventBinding b;
        // A refused entry is reported and left out while the others still load, so a true result
        // says only that the list could be read.
        if (ReadEntry(j[i], b, ctx)) out.push_back(b);
        ctx.Pop();
    }
    return true;
}

Json WriteBindings(const std::vector<EventBinding>& bindings, WriteContext& ctx) {
    Json out = Json::array();
    for (const EventBinding& b : bindings) {
        if (b.call != &CallBound) continue; // not ours to describe
        // This cast depends on the check of `call` above: the `operation` of any other binding may
        // point at something else.
        const auto& op = *static_cast<const BoundOperation*>(b.operation);
        Json entry = Json::object();
        const Object* target = Object::Lookup(b.index, b.generation);
        // Reference gives a component as the text of its object, so `type` is needed beside it to
        // find the component again. A destroyed target is written as null.
        entry["target"] = target ? ctx.Reference(target) : Json();
        entry["type"] = op.type->name();
        entry["operation"] = *op.name;
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<EventBinding> CopyBindings(const std::vector<EventBinding>& bindings, CopyContext& ctx) {
    std::vector<EventBinding> out(bindings);
    for (EventBinding& b : out) {
        // Targets inside the copied tree go to their copies; outside ones,
        // and destroyed ones, stay as they are.
        Object* target = Object::Lookup(b.index, b.generation);
        if (!target) continue;
        const Object* to = ctx.Remap(target);
        if (to && to != target) {
            // Only the handle changes; `operation` and `call` stay shared with the source binding.
            b.index = to->handleIndex();
            b.generation = to->handleGeneration();
        }
    }
    return out;
}

} // namespace th::detail
