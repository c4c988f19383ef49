#include "engine/data/Reflect.h"

#include <map>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Math.h"

namespace th {

// ---------------------------------------------------------------- contexts

Object* ReadContext::ResolveReference(const std::string&, const RefKind&) { return nullptr; }

std::string ReadContext::PathString() const {
    std::string s;
    for (const auto& seg : path_) {
        if (!s.empty() && seg.front() != '[') s += '/';
        s += seg;
    }
    return s.empty() ? std::string("(root)") : s;
}

void ReadContext::Error(std::string_view expected, const Json& got) {
    std::string shown = got.dump();
    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
    std::string msg = (file_.empty() ? std::string("json") : file_) + ": " + PathString() + ": expected " +
                      std::string(expected) + ", got " + shown;
    Log::Error(msg);
    messages_.push_back(std::move(msg));
    ++errors_;
}

void ReadContext::Warning(std::string_view text) {
    std::string msg = (file_.empty() ? std::string("json") : file_) + ": " + PathString() + ": " + std::string(text);
    Log::Warning(msg);
    messages_.push_back(std::move(msg));
}

Json WriteContext::Reference(const Object* target) {
    if (!target) return nullptr;
    if (auto* a = dynamic_cast<const Asset*>(target)) return a->assetPath().empty() ? a->name() : a->assetPath();
    if (auto* o = dynamic_cast<const SceneObject*>(target)) return o->Path();
    if (auto* c = dynamic_cast<const Component*>(target)) return c->object().Path();
    return target->name();
}

namespace detail {

std::string JsonKindName(const Json& j) { return j.type_name(); }

Json WriteRef(const Object* target, WriteContext& ctx) { return ctx.Reference(target); }

Object* ReadRef(const Json& j, const RefKind& kind, ReadContext& ctx, bool& ok) {
    ok = false;
    if (j.is_null()) {
        ok = true;
        return nullptr;
    }
    if (!j.is_string()) {
        ctx.Error(kind.target == RefKind::Target::Asset ? "an asset path or null" : "an object path or null", j);
        return nullptr;
    }
    const std::string text = j.get<std::string>();
    Object* o = ctx.ResolveReference(text, kind);
    if (!o) {
        ctx.Error(std::string(kind.target == RefKind::Target::Asset ? "an existing asset" : "an existing object") +
                      " of type " + kind.typeName,
                  j);
        return nullptr;
    }
    ok = true;
    return o;
}

} // namespace detail

void FieldCodec<glm::quat>::Read(const Json& j, glm::quat& q, ReadContext& ctx) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float v[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return ctx.Error("[x, y, z, w] or Euler degrees [x, y, z]", j);
            v[i] = j[i].get<float>();
        }
        q = j.size() == 3 ? Math::Euler(v[0], v[1], v[2]) : glm::normalize(glm::quat(v[3], v[0], v[1], v[2]));
        return;
    }
    ctx.Error("[x, y, z, w] or Euler degrees [x, y, z]", j);
}

void FieldCodec<Color>::Read(const Json& j, Color& c, ReadContext& ctx) {
    if (j.is_string()) {
        if (auto parsed = Color::ParseHtml(j.get<std::string>())) {
            c = *parsed;
            return;
        }
    } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float v[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return ctx.Error("a colour \"#RRGGBB[AA]\" or [r, g, b(, a)]", j);
            v[i] = j[i].get<float>();
        }
        c = Color(v[0], v[1], v[2], v[3]);
        return;
    }
    ctx.Error("a colour \"#RRGGBB[AA]\" or [r, g, b(, a)]", j);
}

// ------------------------------------------------------------------- enums

const std::string* EnumTable::NameOf(std::int64_t v) const {
    for (const auto& [n, x] : values) {
        if (x == v) return &n;
    }
    return nullptr;
}

const std::int64_t* EnumTable::ValueOf(std::string_view name) const {
    for (const auto& [n, x] : values) {
        if (n == name) return &x;
    }
    return nullptr;
}

// ------------------------------------------------------------------- types

namespace {
struct Registry {
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::map<std::string, TypeInfo*, std::less<>> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
};
Registry& Reg() {
    static Registry r;
    return r;
}
} // namespace

TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    Registry& r = Reg();
    TypeInfo* raw = info.get();
    r.byName[raw->name()] = raw;
    r.byType[raw->type()] = raw;
    r.types.push_back(std::move(info));
    return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    const Registry& r = Reg();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    const Registry& r = Reg();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Of(const Object& object) { return Find(std::type_index(typeid(object))); }

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (const auto& t : Reg().types) out.push_back(t.get());
    return out;
}

const TypeInfo* TypeInfo::Base() const {
    if (!baseResolved_) {
        base_ = baseType_ == std::type_index(typeid(void)) ? nullptr : TypeRegistry::Find(baseType_);
        baseResolved_ = true;
    }
    return base_;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->Base()) {
        if (t == &other) return true;
    }
    return false;
}

void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& fn) const {
    if (const TypeInfo* b = Base()) b->ForEachField(fn);
    for (const auto& f : fields) fn(*f);
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const auto& f : fields) {
        if (f->name() == name) return f.get();
    }
    return Base() ? Base()->FindField(name) : nullptr;
}

const TypeInfo::Operation* TypeInfo::FindOperation(std::string_view name) const {
    for (const auto& [n, op] : operations) {
        if (n == name) return &op;
    }
    return Base() ? Base()->FindOperation(name) : nullptr;
}

Json TypeInfo::Write(const void* instance, WriteContext& ctx) const {
    Json out = Json::object();
    ForEachField([&](const FieldInfo& f) { out[f.name()] = f.Write(instance, ctx); });
    return out;
}

void TypeInfo::Read(const Json& value, void* instance, ReadContext& ctx) const {
    if (!value.is_object()) return ctx.Error("an object", value);
    for (auto it = value.begin(); it != value.end(); ++it) {
        const FieldInfo* f = FindField(it.key());
        ctx.Push(it.key());
        if (f) f->Read(it.value(), instance, ctx);
        else ctx.Warning("unknown field");
        ctx.Pop();
    }
}

void TypeInfo::Copy(const void* source, void* destination, CopyContext& ctx) const {
    ForEachField([&](const FieldInfo& f) { f.Copy(source, destination, ctx); });
}

} // namespace th
