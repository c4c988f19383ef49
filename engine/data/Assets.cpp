/*
 * Turns asset paths into loaded objects, builds scenes and templates from JSON, and copies object
 * trees. A request is mapped to a file label, then served from one store or read and filed there.
 * Trees are built and copied in two passes, objects and components first and fields second, so
 * references can point forward. Templates live in a detached scene whose creation steps stay held
 * back, and instantiating copies them into another scene before releasing that scene's steps.
 * Reading is re-entrant: a field or placed template may load another file midway, so JSON entries
 * are filed before being filled.
 */
#include "engine/data/Assets.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace th {

namespace fs = std::filesystem;

struct CopyPlan;

// The Template deletes this in its destructor, after destroying the tree. The tree itself belongs
// to the holder scene and is merely referenced here.
struct Template::Impl {
    ~Impl();
    Ref<SceneObject> root;
    bool building = false;          // its file is being read (a template may not contain itself)
    std::unique_ptr<CopyPlan> plan; // how to copy it, while its tree stays as it is
};

namespace {

// The asset sits behind a pointer, so its address stays the same when the table rehashes or the
// entry is moved. Raw pointers to it stay valid until the entry is erased.
struct Entry {
    std::unique_ptr<Asset> asset;
    std::string file; // as shown in messages: relative to the root, with extension
};

struct Store {
    Store() : holder(Scene::Detached{}) {
        // Template trees never get their creation steps: the holder's
        // deferral is never ended.
        holder.BeginDeferAwake();
    }
    // Owns the object trees of the loaded templates. TargetScene refuses it as a destination, so
    // Instantiate does not add to a template's own tree.
    Scene holder;
    std::string root = TH_ASSETS_DIR;
    // By file (relative, with extension): "x.json" and "x.png" are two assets.
    std::unordered_map<std::string, Entry> loaded;
    // A label in here makes LoadPath return null without reading the file again. UnloadAll clears
    // the set, and LoadJsonText removes the one label it replaces.
    std::unordered_set<std::string> failed; // malformed files, reported once
    // Which file each requested path turned out to be.
    std::unordered_map<std::string, std::string> requests;
    // Searched in order of registration, so for a path without an extension the loader registered
    // first wins when two files share a stem. Extensions are stored in lower case with their dot.
    std::vector<std::pair<std::string, Assets::Loader>> loaders;
};

// Never destroyed: assets are Objects, and the handle table they unregister
// from may be gone by the time function statics are torn down at exit.
Store& S() {
    static Store* s = new Store;
    return *s;
}

// Works byte by byte and keeps the length, which FindAssetFile relies on when it cuts an extension
// off by its size. The cast to unsigned char is needed because tolower is undefined for negative
// values other than EOF.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The ok flag tells a file that cannot be opened from an empty one, since both give an empty
// string. Binary mode keeps line endings as stored.
std::string ReadFile(const fs::path& file, bool& ok) {
    std::ifstream in(file, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The error_code overload turns a missing or inaccessible path into false instead of an exception.
bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// How deep objects nest, template copies included: every walk of the object
// tree (placement, activation, copies, dumps) stays well within the stack.
constexpr int kMaxObjectDepth = 100;

// How deep `o` sits: a root is 1.
int DepthOf(const SceneObject* o) {
    // A null object gives 0, so DepthOf(parent) + height also works for a tree placed at the top
    // level.
    int d = 0;
    for (const Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
        ++d;
    return d;
}

// How many levels the tree under `root` spans (root alone: 1), without recursion.
int HeightOf(const SceneObject& root) {
    int height = 0;
    std::vector<std::pair<const Transform*, int>> stack{{&root.transform(), 1}};
    while (!stack.empty()) {
        // Copied out of the vector, since pop_back and the later emplace_back invalidate
        // references into it.
        const auto [t, d] = stack.back();
        stack.pop_back();
        height = std::max(height, d);
        for (const Transform* c : t->children())
            stack.emplace_back(c, d + 1);
    }
    return height;
}

// When the request ui/icon turns out to be a PNG, this holds assetPath ui/icon, ext .png and label
// ui/icon.png. The label is the key used in loaded and failed.
struct Found {
    fs::path file;
    std::string assetPath; // without extension
    std::string ext;       // lower case, with the dot
    std::string label;     // relative path with extension, for messages
};

// Expects a lower-case extension with its dot. The .json extension is known without a loader
// because LoadFound reads it itself.
bool KnownExtension(const std::string& ext) {
    if (ext == ".json") return true;
    for (const auto& [e, _] : S().loaders) {
        if (e == ext) return true;
    }
    return false;
}

std::optional<Found> FindAssetFile(std::string_view path) {
    const Store& s = S();
    const fs::path rootDir(s.root);
    const std::string p(path);
    // Given with its extension.
    const std::string ext = Lower(fs::path(p).extension().string());
    if (!ext.empty() && KnownExtension(ext) && IsFile(rootDir / p))
        return Found{rootDir / p, p.substr(0, p.size() - ext.size()), ext, p};
    if (IsFile(rootDir / (p + ".json"))) return Found{rootDir / (p + ".json"), p, ".json", p + ".json"};
    for (const auto& [e, _] : s.loaders) {
        if (IsFile(rootDir / (p + e))) return Found{rootDir / (p + e), p, e, p + e};
    }
    return std::nullopt;
}

// The path ui/icon gives icon, and a path without a slash is returned whole.
std::string StemOf(const std::string& assetPath) {
    const auto slash = assetPath.rfind('/');
    return slash == std::string::npos ? assetPath : assetPath.substr(slash + 1);
}

// The text ui// gives ui, and an empty result stands for the root folder itself.
std::string NormaliseFolder(std::string_view folder) {
    std::string f(folder);
    while (!f.empty() && f.back() == '/')
        f.pop_back();
    return f;
}

// Falls back to the runtime type when the class is not registered, so a message can still name it.
std::string TypeNameOf(const Object& o) {
    const TypeInfo* t = TypeRegistry::Of(o);
    return t ? t->name() : detail::DisplayTypeName(typeid(o));
}

// Declared early because resolving a reference can load a file, and reading that file resolves
// references again.
Asset* LoadPath(std::string_view path);
Template* LoadTemplateInternal(std::string_view path);

// ---------------------------------------------------------------- building

// Resolves references while a scene file, a template or a data asset is read.
class FileReadContext : public ReadContext {
public:
    // `scene` is searched after the file's own roots (scene files only).
    FileReadContext(std::string file, Scene* scene) : ReadContext(std::move(file)), scene_(scene) {}

    // The roots built from this file, in file order.
    std::vector<Ref<SceneObject>> roots;

    // Object and component references are tried as object paths first and as template paths
    // second, so an object in the file hides a template with the same path. A template match
    // yields its root, and a component reference then takes whatever kind.fromObject finds on that
    // object. Null covers both nothing found and the wrong type.
    Object* ResolveReference(const std::string& text, const RefKind& kind) override {
        if (kind.target == RefKind::Target::Asset) {
            Asset* a = LoadPath(text);
            return a && kind.accepts(a) ? a : nullptr;
        }
        SceneObject* o = FindObject(text);
        if (!o && detail::IsSafeAssetPath(text)) {
            if (Template* t = LoadTemplateInternal(text)) o = t->root();
        }
        if (!o) return nullptr;
        if (kind.target == RefKind::Target::Component) return kind.fromObject ? kind.fromObject(*o) : nullptr;
        return kind.accepts(o) ? o : nullptr;
    }

    // Objects of this file (then the scene's, for a scene file) only: a
    // listener bound to a template's own tree would change the template.
    SceneObject* ResolveObjectPath(const std::string& text) override { return FindObject(text); }

private:
    // For Canvas/Panel/Button the first part picks the root named Canvas, and its transform looks
    // up Panel/Button. The file's own roots come before the scene, so a reference finds the newly
    // built object even when the scene already held one of the same name.
    SceneObject* FindObject(std::string_view path) const {
        const std::size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        for (const auto& r : roots) {
            SceneObject* root = r.Get();
            if (!root || root->name() != first) continue;
            if (slash == std::string_view::npos) return root;
            Transform* t = root->transform().Find(path.substr(slash + 1));
            if (t) return &t->object();
            break; // the first root of that name decides, as in Scene::Find
        }
        return scene_ ? scene_->Find(path) : nullptr;
    }

    // Null for templates and data assets, whose object paths are then searched in their own file
    // alone.
    Scene* scene_;
};

} // namespace

// What copying one source tree takes, worked out once: the tree in
// pre-order (parents before children, siblings in order: the source's
// creation order), each component's type, and an open-addressed table from
// each source object to its place among the copies. It holds while the
// source's scene keeps the structure it had (a template's, for good).
struct CopyPlan {
    // The parent is an index into nodes, or -1 for the root. The node's components run from
    // parts[firstPart] up to but not including parts[firstPart + parts].
    struct Node {
        const SceneObject* source;
        int parent;
        std::uint32_t firstPart;
        std::uint32_t parts;
    };
    struct Part {
        const Component* source;
        const TypeInfo* type; // nullptr: not a registered component type
    };
    // A null source marks an empty slot and ends a probe. The index counts the nodes first and the
    // parts after them.
    struct Slot {
        const Object* source = nullptr;
        std::uint32_t index = 0;
    };

    const Scene* scene = nullptr;
    std::uint64_t version = 0;
    const SceneObject* root = nullptr;
    std::vector<Node> nodes;
    std::vector<Part> parts;
    std::vector<Slot> table;

    std::size_t size() const { return nodes.size() + parts.size(); }
    // The root address alone is not enough: after a change of structure, nodes and parts may point
    // at objects that are gone. A tree without a scene does not fit, so it is planned anew for
    // each copy.
    bool Fits(const SceneObject& source) const {
        return root == &source && source.scene() == scene && scene && scene->structureVersion() == version;
    }

    // The table is filled after the walk because its capacity depends on the final counts. With 3
    // objects and 4 components, the objects take indices 0 to 2 and the components 3 to 6.
    void Build(const SceneObject& source) {
        nodes.clear();
        parts.clear();
        root = &source;
        scene = source.scene();
        version = scene ? scene->structureVersion() : 0;
        Walk(source, -1);
        // At most three quarters full, so a miss ends at an empty slot soon.
        std::size_t capacity = 16;
        // 12 entries fit in 16 slots (48 is not below 48), while 13 need 32 (48 is below 52). The
        // capacity stays a power of two because hashes are reduced with a mask.
        while (capacity * 3 < size() * 4)
            capacity *= 2;
        table.assign(capacity, Slot{});
        for (std::size_t i = 0; i < nodes.size(); ++i)
            Put(nodes[i].source, i);
        for (std::size_t k = 0; k < parts.size(); ++k)
            Put(parts[k].source, nodes.size() + k);
    }

    // Where `o`'s copy goes (objects first, then components); -1 when it is
    // not part of the tree.
    std::ptrdiff_t IndexOf(const Object* o) const {
        if (!o || table.empty()) return -1;
        const std::size_t mask = table.size() - 1;
        // Linear probing that wraps round at the end of the table. It ends because Build leaves at
        // least a quarter of the slots empty.
        for (std::size_t i = Hash(o) & mask;; i = (i + 1) & mask) {
            const Slot& e = table[i];
            if (e.source == o) return static_cast<std::ptrdiff_t>(e.index);
            if (!e.source) return -1;
        }
    }

private:
    // Shifting out the low four address bits drops bits that alignment tends to keep equal. The
    // multiplication spreads the rest upward, and the result is taken from bit 32 up because the
    // mask keeps just its low bits.
    static std::size_t Hash(const Object* o) {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(o) >> 4) * 0x9E3779B97F4A7C15ull >> 32);
    }
    void Put(const Object* o, std::size_t index) {
        const std::size_t mask = table.size() - 1;
        std::size_t i = Hash(o) & mask;
        while (table[i].source && table[i].source != o)
            i = (i + 1) & mask;
        table[i] = {o, static_cast<std::uint32_t>(index)};
    }
    // Components are added before descending into the children, which keeps each node's parts in
    // one run. The node's own position is held as an index, since the recursion grows nodes and
    // may move its storage. A component type that is unregistered or cannot be created is still
    // recorded, with a null type, so that Copy can report it.
    void Walk(const SceneObject& o, int parent) {
        const auto first = static_cast<std::uint32_t>(parts.size());
        for (const auto& c : o.components()) {
            const TypeInfo* type = TypeRegistry::Of(*c);
            parts.push_back({c.get(), type && type->createComponent ? type : nullptr});
        }
        nodes.push_back({&o, parent, first, static_cast<std::uint32_t>(parts.size()) - first});
        const int me = static_cast<int>(nodes.size()) - 1;
        for (const Transform* c : o.transform().children())
            Walk(c->object(), me);
    }
};

// Defined here, where CopyPlan is complete, because the unique_ptr member has to know how to
// destroy it.
Template::Impl::~Impl() = default;

namespace {

// Copies an object tree (a template's or a live one) into `scene` through
// reflection. The caller holds the scene's creation steps back.
//
// A template's plan is kept with it; any other tree is planned into a
// buffer reused from copy to copy, as is the table of copies, so a copy
// allocates only what it creates.
// A template's own plan, made at its first copy.
CopyPlan* PlanOf(const Template& t) {
    // The plan is merely allocated here; TreeCopier::Copy fills it and rebuilds it when it no
    // longer fits. A template without an Impl gives null, which makes the copier use its scratch
    // plan.
    Template::Impl* impl = t.impl();
    if (!impl) return nullptr;
    if (!impl->plan) impl->plan = std::make_unique<CopyPlan>();
    return impl->plan.get();
}

// Construction claims a scratch level and destruction releases it, so copiers have to be destroyed
// in the reverse order of their creation, as locals are. Find gives null until Copy has set the
// plan.
class TreeCopier final : public CopyContext {
public:
    explicit TreeCopier(CopyPlan* kept = nullptr) : s_(Acquire()), kept_(kept) {}
    ~TreeCopier() override { --Depth(); }
    TreeCopier(const TreeCopier&) = delete;
    TreeCopier& operator=(const TreeCopier&) = delete;

    // Decides what a copied reference points at: a target inside the tree is replaced by its copy,
    // and one outside is kept. A component that refers to a child of its own object thus gets the
    // new child, while a reference to a shared asset still names that asset.
    Object* Remap(Object* source) override {
        Object* copy = Find(source);
        return copy ? copy : source;
    }

    SceneObject* Copy(const SceneObject& source, Scene& scene, SceneObject* parent) {
        // Planned before anything is made: copying under the source itself
        // must not copy the copy.
        CopyPlan* plan = kept_ ? kept_ : &s_.plan;
        if (!plan->Fits(source)) plan->Build(source);
        plan_ = plan;
        const CopyPlan& p = *plan_;
        const std::size_t objects = p.nodes.size();
        // Objects and components share one array in the plan's index order: objects from 0,
        // component k at objects + k. Slots start null, and that of a component that is not copied
        // stays null.
        s_.copies.assign(p.size(), nullptr);
        for (std::size_t i = 0; i < objects; ++i) {
            const CopyPlan::Node& n = p.nodes[i];
            const SceneObject& src = *n.source;
            // Parents come before their children in the plan, so the parent's copy is already in
            // its slot. The cast is valid because the slots below objects hold SceneObjects.
            SceneObject* under =
                n.parent < 0 ? parent : static_cast<SceneObject*>(s_.copies[static_cast<std::size_t>(n.parent)]);
            SceneObject* o = scene.CreateObject(src.name(), under);
            s_.copies[i] = o;
            if (!src.activeSelf()) o->SetActive(false);
            o->SetLayer(src.layer());
            // A new object stands at the origin, unturned, at scale 1.
            const Transform& from = src.transform();
            Transform& to = o->transform();
            if (from.localPosition() != to.localPosition()) to.SetLocalPosition(from.localPosition());
            if (from.localRotation() != to.localRotation()) to.SetLocalRotation(from.localRotation());
            if (from.localScale() != to.localScale()) to.SetLocalScale(from.localScale());
            for (std::uint32_t k = n.firstPart; k < n.firstPart + n.parts; ++k) {
                const CopyPlan::Part& part = p.parts[k];
                if (!part.type) {
                    Log::Warning("Instantiate: " + src.Path() + ": a " + detail::DisplayTypeName(typeid(*part.source)) +
                                 " is not a registered component type and is not copied");
                    continue;
                }
                auto made = part.type->createComponent();
                // Set before the component joins its object, so it is attached in its final
                // enabled state.
                if (!part.source->enabled()) made->SetEnabled(false);
                s_.copies[objects + k] = o->AddComponent(std::move(made));
            }
        }
        // Fields last, once every remap target exists.
        for (std::size_t k = 0; k < p.parts.size(); ++k) {
            // A component skipped above left a null slot and has no fields to copy.
            if (Object* copy = s_.copies[objects + k])
                p.parts[k].type->CopyObject(*p.parts[k].source, *static_cast<Component*>(copy), *this);
        }
        return objects ? static_cast<SceneObject*>(s_.copies[0]) : nullptr;
    }

    // The copy of a source object; nullptr for one outside the copied tree.
    Object* Find(const Object* source) const {
        const std::ptrdiff_t i = plan_ ? plan_->IndexOf(source) : -1;
        return i < 0 ? nullptr : s_.copies[static_cast<std::size_t>(i)];
    }

private:
    struct Scratch {
        CopyPlan plan;
        std::vector<Object*> copies;
    };
    // One set of buffers per nesting level (a scene file placing a template
    // copies inside its own build), kept for the next copy at that level.
    static std::size_t& Depth() {
        static std::size_t depth = 0;
        return depth;
    }
    // Level 0 serves the outermost copier, level 1 one created while that is alive, and so on. The
    // pool holds pointers, so growing it leaves the Scratch that outer copiers refer to in place.
    // The shared counter and pool have no lock, so copies have to stay on one thread.
    static Scratch& Acquire() {
        static std::vector<std::unique_ptr<Scratch>> pool;
        const std::size_t level = Depth()++;
        if (level == pool.size()) pool.push_back(std::make_unique<Scratch>());
        return *pool[level];
    }

    Scratch& s_;
    CopyPlan* kept_;
    const CopyPlan* plan_ = nullptr;
};

// Builds the objects of a scene file or a template: first every object and
// component (creation order), then every component's fields, so references
// find objects further down the file.
class Builder {
public:
    Builder(Scene& scene, FileReadContext& ctx) : scene_(scene), ctx_(ctx) {}

    // A bad member does not stop the build: a name of the wrong type falls back to the default,
    // and a template that cannot be placed leaves an ordinary new object whose components and
    // children are still built. An entry that is no JSON object gives null.
    SceneObject* Build(const Json& j, SceneObject* parent, const std::string& defaultName) {
        if (!j.is_object()) {
            ctx_.Error("an object", j);
            return nullptr;
        }
        std::string name = defaultName;
        bool nameGiven = false;
        if (auto it = j.find("name"); it != j.end()) {
            if (it->is_string()) {
                name = it->get<std::string>();
                nameGiven = true;
            } else {
                ctx_.Push(name);
                ctx_.Push("name");
                ctx_.Error("a string", *it);
                ctx_.Pop();
                ctx_.Pop();
            }
        }

        SceneObject* o = nullptr;
        if (auto it = j.find("template"); it != j.end()) o = PlaceTemplate(*it, parent, name);
        const bool placed = o != nullptr;
        // A placed template keeps the name of its own root unless the JSON gives one.
        if (!o)
            o = scene_.CreateObject(name, parent);
        else if (nameGiven)
            o->SetName(name);
        // Recorded so that FindObject can start from it when the fields are read. Objects further
        // down are reached through their root.
        if (!parent) ctx_.roots.emplace_back(o);

        ctx_.Push(o->name());
        for (auto it = j.begin(); it != j.end(); ++it) {
            static const char* kKnown[] = {"name",     "template", "active",     "layer",   "position",
                                           "rotation", "scale",    "components", "children"};
            if (std::find(std::begin(kKnown), std::end(kKnown), it.key()) == std::end(kKnown)) {
                ctx_.Push(it.key());
                ctx_.Warning("unknown member");
                ctx_.Pop();
            }
        }
        // From here on each member starts from the object's present value. What the JSON leaves
        // out keeps the template's value on a placed copy and the default on a new object.
        if (auto it = j.find("active"); it != j.end()) {
            bool active = o->activeSelf();
            Member("active", *it, active);
            o->SetActive(active);
        }
        if (auto it = j.find("layer"); it != j.end()) {
            int layer = o->layer();
            Member("layer", *it, layer);
            o->SetLayer(layer);
        }
        Transform& t = o->transform();
        if (auto it = j.find("position"); it != j.end()) {
            glm::vec3 p = t.localPosition();
            Member("position", *it, p);
            t.SetLocalPosition(p);
        }
        if (auto it = j.find("rotation"); it != j.end()) {
            glm::quat r = t.localRotation();
            Member("rotation", *it, r);
            t.SetLocalRotation(r);
        }
        if (auto it = j.find("scale"); it != j.end()) {
            glm::vec3 sc = t.localScale();
            Member("scale", *it, sc);
            t.SetLocalScale(sc);
        }
        if (auto it = j.find("components"); it != j.end()) BuildComponents(*it, *o, placed);
        if (auto it = j.find("children"); it != j.end()) {
            // Paths of children are object paths, as in the fields' messages.
            if (!it->is_array()) {
                ctx_.Push("children");
                ctx_.Error("an array of objects", *it);
                ctx_.Pop();
            } else {
                // The test is on the parent, so an object at depth 99 may have children and one at
                // depth 100 may not. An empty array passes at any depth, which also keeps the
                // access to element 0 in the error below valid.
                const bool room = it->empty() || DepthOf(o) < kMaxObjectDepth;
                for (std::size_t i = 0; room && i < it->size(); ++i)
                    Build((*it)[i], o, "Object");
                if (!room) {
                    ctx_.Push("children");
                    ctx_.PushIndex(0);
                    ctx_.Error("an object nested at most " + std::to_string(kMaxObjectDepth) + " deep", (*it)[0]);
                    ctx_.Pop();
                    ctx_.Pop();
                }
            }
        }
        ctx_.Pop();
        return o;
    }

    // To be called once all objects of the file are built, since a field may name an object that
    // comes later. The names type and enabled are passed along because BuildComponents has already
    // dealt with them. A component destroyed in the meantime is skipped.
    void ReadFields() {
        for (const auto& p : pending_) {
            Component* c = p.component.Get();
            if (!c) continue;
            ctx_.Push(p.objectPath);
            ctx_.Push(p.type->name());
            p.type->ReadObject(*p.json, *c, ctx_, {"type", "enabled"});
            ctx_.Pop();
            ctx_.Pop();
        }
        pending_.clear();
    }

private:
    template <class V> void Member(const char* key, const Json& value, V& v) {
        ctx_.Push(key);
        FieldCodec<V>::Read(value, v, ctx_);
        ctx_.Pop();
    }

    // Returns null after reporting the reason, and Build then creates a plain object instead. The
    // depth is checked before anything is copied: under a parent at depth 3, a template of 97
    // levels reaches exactly 100 and fits, while one of 98 is refused.
    SceneObject* PlaceTemplate(const Json& ref, SceneObject* parent, const std::string& name) {
        ctx_.Push(name);
        ctx_.Push("template");
        SceneObject* copy = nullptr;
        if (!ref.is_string()) {
            ctx_.Error("a template path", ref);
        } else if (!detail::IsSafeAssetPath(ref.get<std::string>())) {
            ctx_.Error("a template path inside the assets folder (relative, no \"..\")", ref);
        } else {
            Template* t = LoadTemplateInternal(ref.get<std::string>());
            // A template being read is already in the table, so a loop shows up here. If A places
            // B and B places A, loading A starts B, B finds A still building and gets a plain
            // object in its place, and A then receives a copy of the finished B.
            if (t && t->impl() && t->impl()->building) {
                ctx_.Error("a template that does not contain itself", ref);
            } else if (!t || !t->root()) {
                ctx_.Error("an existing template", ref);
            } else if (const int height = HeightOf(*t->root()); DepthOf(parent) + height > kMaxObjectDepth) {
                ctx_.ErrorText("a template that fits objects nested at most " + std::to_string(kMaxObjectDepth) +
                                   " deep",
                               detail::JsonPreview(ref, 60) + " (" + std::to_string(height) + " deep)");
            } else {
                TreeCopier copier(PlanOf(*t));
                copy = copier.Copy(*t->root(), scene_, parent);
            }
        }
        ctx_.Pop();
        ctx_.Pop();
        return copy;
    }

    // Creates or picks the components and queues their fields for ReadFields. A bad entry is
    // reported and skipped, and the rest of the list still counts. When a template copy holds two
    // components of one type, the first two entries of that type take them in order.
    void BuildComponents(const Json& list, SceneObject& o, bool placed) {
        ctx_.Push("components");
        if (!list.is_array()) {
            ctx_.Error("an array of components", list);
            ctx_.Pop();
            return;
        }
        std::vector<Component*> overridden;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& e = list[i];
            ctx_.PushIndex(i);
            const TypeInfo* type = nullptr;
            if (!e.is_object()) {
                ctx_.Error("a component {\"type\": ...}", e);
            } else if (auto it = e.find("type"); it == e.end() || !it->is_string()) {
                ctx_.Error("a member \"type\" naming a component type", it == e.end() ? Json() : *it);
            } else if (type = TypeRegistry::Find(it->get<std::string>());
                       !type || type->kind() != TypeInfo::Kind::Component) {
                ctx_.Error("a registered component type", *it);
                type = nullptr;
            } else if (!type->createComponent) {
                ctx_.Error("a component type that can be created (not abstract)", *it);
                type = nullptr;
            }
            if (type) {
                bool enabled = true;
                bool enabledGiven = false;
                if (auto it = e.find("enabled"); it != e.end()) {
                    Member("enabled", *it, enabled);
                    enabledGiven = true;
                }
                Component* c = placed ? Existing(o, *type, overridden) : nullptr;
                if (c) {
                    overridden.push_back(c);
                    // Without an enabled member the copy keeps the state it got from the template,
                    // whereas a newly made component starts enabled.
                    if (enabledGiven) c->SetEnabled(enabled);
                } else {
                    auto made = type->createComponent();
                    made->SetEnabled(enabled);
                    c = o.AddComponent(std::move(made));
                }
                pending_.push_back({Ref<Component>(c), type, &e, o.Path()});
            }
            ctx_.Pop();
        }
        ctx_.Pop();
    }

    // On a placed template copy: the first component of exactly this type not
    // yet overridden by an earlier entry.
    static Component* Existing(const SceneObject& o, const TypeInfo& type, const std::vector<Component*>& taken) {
        for (const auto& c : o.components()) {
            // Compared by registered type, so a component of a derived type is not a match.
            if (TypeRegistry::Of(*c) != &type) continue;
            if (std::find(taken.begin(), taken.end(), c.get()) != taken.end()) continue;
            return c.get();
        }
        return nullptr;
    }

    // The json pointer leads into the parsed document, which the caller has to keep alive and
    // unchanged until ReadFields is done. The path is stored as text, so messages can name the
    // object without looking it up again.
    struct Pending {
        Ref<Component> component;
        const TypeInfo* type;
        const Json* json;
        std::string objectPath;
    };

    Scene& scene_;
    FileReadContext& ctx_;
    std::vector<Pending> pending_;
};

void Fail(const std::string& key) {
    S().failed.insert(key);
}

Asset* BuildTemplate(const Json& doc, const Found& f) {
    Store& s = S();
    auto tpl = std::make_unique<Template>();
    // Kept because tpl is moved into the table below; the table entry owns the template from then
    // on.
    Template* raw = tpl.get();
    raw->SetName(StemOf(f.assetPath));
    raw->SetAssetPath(f.assetPath);
    raw->SetImpl(new Template::Impl);
    raw->impl()->building = true;
    // Filed before its tree is read, so references to it resolve.
    s.loaded[f.label] = Entry{std::move(tpl), f.label};

    // Paths inside a template start at its root: the context knows no scene.
    FileReadContext ctx(f.label, nullptr);
    Builder b(s.holder, ctx);
    SceneObject* root = nullptr;
    try {
        // Indexing a const document requires the key to exist, which LoadJsonFound has checked.
        root = b.Build(doc["template"], nullptr, StemOf(f.assetPath));
        if (root) {
            // Set before the fields are read, so a field that names this template by its own asset
            // path already gets the root.
            raw->impl()->root = root;
            b.ReadFields();
        }
    } catch (const std::exception& e) {
        // What was built stays, as after any bad field.
        ctx.ErrorException(e);
    }
    // Also reached when Build threw, as the root is then still unset. Erasing the entry destroys
    // the template, and raw must not be used after it.
    if (!raw->impl()->root) {
        s.loaded.erase(f.label);
        Fail(f.label);
        return nullptr;
    }
    raw->impl()->building = false;
    return raw;
}

Asset* BuildDataAsset(const Json& doc, const Found& f) {
    Store& s = S();
    FileReadContext ctx(f.label, nullptr);
    const Json& typeJson = doc["type"];
    const TypeInfo* type = typeJson.is_string() ? TypeRegistry::Find(typeJson.get<std::string>()) : nullptr;
    ctx.Push("type");
    if (!type || type->kind() != TypeInfo::Kind::Asset) {
        ctx.Error("a registered data asset type", typeJson);
        type = nullptr;
    } else if (!type->createAsset) {
        ctx.Error("a data asset type that can be created (not abstract)", typeJson);
        type = nullptr;
    }
    ctx.Pop();
    if (!type) {
        Fail(f.label);
        return nullptr;
    }
    auto asset = type->createAsset();
    Asset* raw = asset.get();
    raw->SetName(StemOf(f.assetPath));
    raw->SetAssetPath(f.assetPath);
    // Filed before its fields are read, so assets referring to each other load.
    s.loaded[f.label] = Entry{std::move(asset), f.label};
    // An exception from here is not caught in this function: LoadJsonFound removes the filed asset
    // again and marks the file as failed.
    type->ReadObject(doc, *raw, ctx, {"type"});
    return raw;
}

// A data asset or a template from the text of its file.
Asset* LoadJsonFound(const Found& f, std::string_view text) {
    FileReadContext ctx(f.label, nullptr);
    Json doc;
    if (!ParseJson(text, doc, ctx)) {
        Fail(f.label);
        return nullptr;
    }
    try {
        // The template key is tested first, so a document that has both keys is read as a
        // template.
        if (doc.is_object() && doc.contains("template")) return BuildTemplate(doc, f);
        if (doc.is_object() && doc.contains("type")) return BuildDataAsset(doc, f);
    } catch (const std::exception& e) {
        // The builders report what they can at the field; this is the last net.
        ctx.ErrorException(e);
        S().loaded.erase(f.label);
        Fail(f.label);
        return nullptr;
    }
    ctx.Error("a data asset {\"type\": ...} or a template {\"template\": ...}", doc);
    Fail(f.label);
    return nullptr;
}

// JSON is parsed here, and other files go to the loader of their extension. An empty loader, or
// one that returns null, marks the file as failed. A loader's result is filed once it is complete,
// unlike a JSON asset.
Asset* LoadFound(const Found& f) {
    Store& s = S();
    if (f.ext == ".json") {
        bool ok = false;
        const std::string text = ReadFile(f.file, ok);
        if (!ok) {
            FileReadContext ctx(f.label, nullptr);
            ctx.ErrorText("a readable file", "an error opening it");
            Fail(f.label);
            return nullptr;
        }
        return LoadJsonFound(f, text);
    }
    for (const auto& [e, loader] : s.loaders) {
        if (e != f.ext) continue;
        std::unique_ptr<Asset> a = loader ? loader(f.file.string()) : nullptr;
        if (!a) {
            Fail(f.label);
            return nullptr;
        }
        Asset* raw = a.get();
        raw->SetName(StemOf(f.assetPath));
        raw->SetAssetPath(f.assetPath);
        s.loaded[f.label] = Entry{std::move(a), f.label};
        return raw;
    }
    return nullptr;
}

// Cached or loaded now; no type check, nothing logged when it is missing.
Asset* LoadPath(std::string_view path) {
    if (!detail::IsSafeAssetPath(path)) return nullptr;
    Store& s = S();
    const std::string request(path);
    std::string label;
    if (auto r = s.requests.find(request); r != s.requests.end()) {
        label = r->second;
    } else {
        const auto found = FindAssetFile(path);
        if (!found) return nullptr; // not remembered: the file may appear later
        label = found->label;
        s.requests.emplace(request, label);
        // Loads on the first sight of a label. A JSON asset that is still being read is already in
        // loaded and is returned half filled below, which is what lets two assets refer to each
        // other.
        if (!s.loaded.count(label) && !s.failed.count(label)) return LoadFound(*found);
    }
    // A failed file ends up here too: its request is known but it has no entry, so the result is
    // null.
    if (auto it = s.loaded.find(label); it != s.loaded.end()) return it->second.asset.get();
    return nullptr;
}

Template* LoadTemplateInternal(std::string_view path) {
    // A path that leads to another kind of asset gives null, the same as a missing one.
    return dynamic_cast<Template*>(LoadPath(path));
}

// For messages only (a scan).
std::string FileOf(const Asset& a) {
    for (const auto& [label, e] : S().loaded) {
        if (e.asset.get() == &a) return label;
    }
    return a.assetPath();
}

// LoadPath turns such paths away silently, so the public calls use this check to report them.
bool CheckPath(std::string_view path, const char* what) {
    if (detail::IsSafeAssetPath(path)) return true;
    Log::Error(std::string("Assets: ") + what + " \"" + std::string(path) +
               "\": expected an asset path inside the assets folder (relative, no \"..\")");
    return false;
}

// The distinct asset paths (folder + stem) of the loadable files directly in `folder`.
std::vector<std::string> AssetPathsIn(std::string_view folder) {
    std::vector<std::string> out;
    const std::string f = NormaliseFolder(folder);
    std::error_code ec;
    const fs::path dir = fs::path(S().root) / f;
    std::vector<std::string> names;
    // With an error_code the iteration stops on a failure instead of throwing. A missing folder
    // sets ec at once and gives an empty list.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string ext = Lower(it->path().extension().string());
        if (!KnownExtension(ext)) continue;
        names.push_back(it->path().stem().string());
    }
    // The files x.json and x.png both give x, which is kept once, and LoadPath then picks the
    // .json. Sorting brings equal names together for unique and makes the result independent of
    // the directory's own order.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const auto& n : names)
        out.push_back(f.empty() ? n : f + "/" + n);
    return out;
}

} // namespace

// ------------------------------------------------------------------ Template

Template::~Template() {
    if (impl_) {
        // The tree belongs to the holder scene and not to this object, so it has to be destroyed
        // there. The root is null when building failed or the tree is already gone.
        if (SceneObject* r = impl_->root.Get()) r->scene()->DestroyImmediate(r);
        delete impl_;
    }
}

SceneObject* Template::root() const {
    return impl_ ? impl_->root.Get() : nullptr;
}

namespace detail {

// A given predicate decides alone, and info is then not consulted. With just info, fromObject has
// to return something for the object, so a type without that function accepts nothing. An empty
// query accepts everything. The const_cast serves the signature of fromObject, whose result is
// merely compared with null.
bool AssetQuery::Accepts(const Object& o) const {
    if (accepts) return accepts(&o);
    if (info) return info->fromObject && info->fromObject(const_cast<Object*>(&o)) != nullptr;
    return true;
}

// The counterpart of ResolveReference: a template's root is written as the template's asset path,
// which resolves back to that root. An object deeper inside a template, like one in an ordinary
// scene, is written as its object path.
std::string ObjectReferenceText(const SceneObject& object) {
    if (object.scene() == &S().holder) {
        for (const auto& [label, e] : S().loaded) {
            auto* t = dynamic_cast<const Template*>(e.asset.get());
            if (t && t->root() == &object) return t->assetPath();
        }
    }
    return object.Path();
}

} // namespace detail

// -------------------------------------------------------------------- Assets

void Assets::SetRoot(std::string directory) {
    // Setting the same root again keeps everything loaded. Labels are relative to the root, so a
    // real change has to empty the store first. Registered loaders stay.
    if (directory == S().root) return;
    UnloadAll();
    S().root = std::move(directory);
}

const std::string& Assets::Root() {
    return S().root;
}

// Destroying the assets also destroys the template trees in the holder, through the Template
// destructor. Raw pointers handed out by the load calls dangle afterwards. With failed and
// requests cleared too, the next request looks at the disk again.
void Assets::UnloadAll() {
    Store& s = S();
    // Moved out first: a destructor that loads or unloads must not see a
    // half-cleared table.
    auto loaded = std::move(s.loaded);
    s.loaded.clear();
    s.failed.clear();
    s.requests.clear();
    loaded.clear();
}

namespace {
std::uint64_t g_unusedReleases = 0;
} // namespace

void Assets::UnloadUnused() {
    ++g_unusedReleases;
}

std::uint64_t Assets::unusedReleaseCount() {
    return g_unusedReleases;
}

// The texts PNG, png and .png all end up as .png. Registering an extension again replaces the
// loader in its place, so the search order does not change, and files already loaded keep the
// asset they have.
void Assets::RegisterLoader(std::string extension, Loader loader) {
    extension = Lower(std::move(extension));
    if (extension.empty() || extension.front() != '.') extension.insert(extension.begin(), '.');
    if (extension == ".json") {
        Log::Error("Assets: the .json extension holds data assets and templates; no loader can replace it");
        return;
    }
    for (auto& [e, l] : S().loaders) {
        if (e == extension) {
            l = std::move(loader);
            return;
        }
    }
    S().loaders.emplace_back(std::move(extension), std::move(loader));
}

// An unsafe path and a wrong type are logged, while a missing file gives null silently, so the
// caller decides whether that is an error. After a type mismatch the asset stays loaded and can
// still serve a request for its real type.
Asset* Assets::LoadTyped(std::string_view path, const detail::AssetQuery& query) {
    if (!CheckPath(path, "load")) return nullptr;
    Asset* a = LoadPath(path);
    if (!a) return nullptr;
    if (!query.Accepts(*a)) {
        Log::Error(FileOf(*a) + ": (root): expected a " + query.typeName + ", got a " + TypeNameOf(*a));
        return nullptr;
    }
    return a;
}

// A null expected leaves the query empty, so any asset passes.
Asset* Assets::LoadAny(std::string_view path, const TypeInfo* expected) {
    detail::AssetQuery q;
    q.info = expected;
    if (expected) q.typeName = expected->name().c_str();
    return LoadTyped(path, q);
}

Asset* Assets::LoadJsonText(std::string_view path, std::string_view text) {
    if (!CheckPath(path, "load")) return nullptr;
    Store& s = S();
    std::string assetPath(path);
    if (Lower(fs::path(assetPath).extension().string()) == ".json") assetPath.resize(assetPath.size() - 5);
    const Found f{fs::path(s.root) / (assetPath + ".json"), assetPath, ".json", assetPath + ".json"};
    // Replaces what was loaded under that path (its references go null).
    if (auto it = s.loaded.find(f.label); it != s.loaded.end()) {
        // Taken out of the table first, so the old asset's destructor runs when its entry is
        // already gone.
        auto old = std::move(it->second.asset);
        s.loaded.erase(it);
    }
    s.failed.erase(f.label);
    s.requests[std::string(path)] = f.label;
    s.requests[assetPath] = f.label;
    return LoadJsonFound(f, text);
}

Template* Assets::LoadTemplate(std::string_view path) {
    return dynamic_cast<Template*>(LoadTyped(path, detail::QueryOf<Template>()));
}

// Searches the components of the root in order, not those of its children, and the first match
// wins. The result belongs to the template's own tree, so a change to it shows up in later copies;
// InstantiateComponent makes a separate one.
Component* Assets::LoadTemplateComponent(std::string_view path, const detail::AssetQuery& query) {
    Template* t = LoadTemplate(path);
    if (!t || !t->root()) return nullptr;
    for (const auto& c : t->root()->components()) {
        if (query.Accepts(*c)) return c.get();
    }
    Log::Error(FileOf(*t) + ": (root): expected a template whose root has a " + query.typeName + " component");
    return nullptr;
}

// The keys are file stems, and subfolders are not entered. An empty folder means the root and
// skips the path check. A file of another type is left out with a warning but stays loaded.
std::map<std::string, Object*> Assets::LoadAllTyped(std::string_view folder, const detail::AssetQuery& query) {
    std::map<std::string, Object*> out;
    if (!NormaliseFolder(folder).empty() && !CheckPath(NormaliseFolder(folder), "load the folder")) return out;
    for (const auto& path : AssetPathsIn(folder)) {
        Asset* a = LoadPath(path);
        if (!a) continue; // malformed: already reported
        if (!query.Accepts(*a)) {
            Log::Warning(FileOf(*a) + ": skipped: a " + TypeNameOf(*a) + ", not a " + query.typeName);
            continue;
        }
        out[a->name()] = a;
    }
    return out;
}

std::map<std::string, Asset*> Assets::LoadAllAny(std::string_view folder, const TypeInfo* expected) {
    detail::AssetQuery q;
    q.info = expected;
    if (expected) q.typeName = expected->name().c_str();
    std::map<std::string, Asset*> out;
    // LoadAllTyped puts nothing but assets in its map, so the cast down is valid.
    for (const auto& [n, o] : LoadAllTyped(folder, q))
        out.emplace(n, static_cast<Asset*>(o));
    return out;
}

// The result is keyed by template name, and of several matching components on one root the first
// is taken. The casts to Template are valid because the query passed to LoadAllTyped lets nothing
// else through.
std::map<std::string, Object*> Assets::LoadAllTemplateComponents(std::string_view folder,
                                                                 const detail::AssetQuery& query) {
    std::map<std::string, Object*> out;
    for (const auto& [name, o] : LoadAllTyped(folder, detail::QueryOf<Template>())) {
        const SceneObject* root = static_cast<Template*>(o)->root();
        Component* found = nullptr;
        for (std::size_t i = 0; root && !found && i < root->components().size(); ++i) {
            if (query.Accepts(*root->components()[i])) found = root->components()[i].get();
        }
        if (found)
            out[name] = found;
        else
            Log::Warning(FileOf(*static_cast<Template*>(o)) + ": skipped: its root has no " + query.typeName);
    }
    return out;
}

// The path notes is tried as notes.json, notes.txt and then notes itself, so a path that carries
// its own extension is matched last. The first existing file decides: if it cannot be opened, the
// others are not tried. Nothing is cached, so each call reads the disk.
std::optional<std::string> Assets::LoadText(std::string_view path) {
    if (!CheckPath(path, "load the text")) return std::nullopt;
    const fs::path base = fs::path(S().root) / std::string(path);
    for (const char* ext : {".json", ".txt", ""}) {
        fs::path p = base;
        // This joins the extension to the last name, where /= would add a path separator.
        p += ext;
        if (!IsFile(p)) continue;
        bool ok = false;
        std::string text = ReadFile(p, ok);
        if (ok) return text;
        Log::Error(std::string(path) + ext + ": expected a readable file, got an error opening it");
        return std::nullopt;
    }
    return std::nullopt;
}

std::map<std::string, std::string> Assets::LoadAllText(std::string_view folder) {
    std::map<std::string, std::string> out;
    const std::string f = NormaliseFolder(folder);
    if (!f.empty() && !CheckPath(f, "load the folder")) return out;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(fs::path(S().root) / f, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Files a loader reads (images) are no text.
        const std::string ext = Lower(it->path().extension().string());
        // KnownExtension is true for .json as well, so it is excepted here to stay in the list.
        if (ext != ".json" && KnownExtension(ext)) continue;
        files.push_back(it->path());
    }
    // By stem, ranked as LoadText looks them up; other extensions after, by name.
    auto rank = [](const fs::path& p) {
        const std::string ext = p.extension().string();
        return ext == ".json" ? 0 : ext == ".txt" ? 1 : ext.empty() ? 2 : 3;
    };
    // The order settles which file stands for a stem: a.json, a.txt and a.md give the text of
    // a.json. The file name breaks the remaining ties, so the outcome does not depend on the
    // directory's own order.
    std::sort(files.begin(), files.end(), [&](const fs::path& a, const fs::path& b) {
        const std::string sa = a.stem().string(), sb = b.stem().string();
        if (sa != sb) return sa < sb;
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return a.filename() < b.filename();
    });
    for (const auto& p : files) {
        const std::string stem = p.stem().string();
        // Tests for a text and not for a file already tried, so when the best-ranked file cannot
        // be opened the next one of that stem takes its place, unlike in LoadText.
        if (out.count(stem)) continue;
        bool ok = false;
        std::string text = ReadFile(p, ok);
        if (ok) out.emplace(stem, std::move(text));
    }
    return out;
}

// --------------------------------------------------------------- Instantiate

namespace {

// A parent decides the scene, and without one the current scene is used. The holder is refused
// because its creation steps are not released and the copy would become part of a template, and so
// of that template's later copies.
Scene* TargetScene(SceneObject* parent) {
    Scene* scene = parent ? parent->scene() : Scene::Current();
    if (!scene) {
        Log::Error("Instantiate: no scene to create the copy in");
        return nullptr;
    }
    if (scene == &S().holder) {
        Log::Error("Instantiate: the parent " + parent->Path() + " belongs to a template");
        return nullptr;
    }
    return scene;
}

SceneObject* InstantiateTree(const SceneObject& source, SceneObject* parent, const glm::vec3* position,
                             const glm::quat* rotation, const Object* find, Object** found, CopyPlan* plan = nullptr) {
    Scene* scene = TargetScene(parent);
    if (!scene) return nullptr;
    scene->BeginDeferAwake();
    // Lives until the function returns, so a copy started from within a creation step uses the
    // next scratch level and leaves this one's buffers alone.
    TreeCopier copier(plan);
    // Held as a Ref because the steps released by EndDeferAwake may destroy the copy, in which
    // case the result is null.
    Ref<SceneObject> copy = copier.Copy(source, *scene, parent);
    // Placed while the creation steps are still held back, so they already see the final position
    // and rotation.
    if (position) copy->transform().SetPosition(*position);
    if (rotation) copy->transform().SetRotation(*rotation);
    // Looked up before the steps run, because a nested copy of the same template may rebuild the
    // plan that Find reads.
    Ref<Object> counterpart = find ? copier.Find(find) : nullptr;
    scene->EndDeferAwake();
    if (found) *found = counterpart.Get();
    return copy.Get();
}

} // namespace

// A template without a root gives null and logs nothing. Passing the template's kept plan lets
// repeated copies skip the planning while it still fits.
SceneObject* Instantiate(const Template& source, SceneObject* parent) {
    const SceneObject* root = source.root();
    return root ? InstantiateTree(*root, parent, nullptr, nullptr, nullptr, nullptr, PlanOf(source)) : nullptr;
}

SceneObject* Instantiate(const SceneObject& source, SceneObject* parent) {
    return InstantiateTree(source, parent, nullptr, nullptr, nullptr, nullptr);
}

SceneObject* Instantiate(const Template& source, const glm::vec3& position, const glm::quat& rotation,
                         SceneObject* parent) {
    const SceneObject* root = source.root();
    return root ? InstantiateTree(*root, parent, &position, &rotation, nullptr, nullptr, PlanOf(source)) : nullptr;
}

SceneObject* Instantiate(const SceneObject& source, const glm::vec3& position, const glm::quat& rotation,
                         SceneObject* parent) {
    return InstantiateTree(source, parent, &position, &rotation, nullptr, nullptr);
}

namespace detail {
// Copies the whole object the component sits on, children included, and returns the counterpart of
// source. The result is null when that component's type could not be copied or the copy did not
// survive its creation steps.
Component* InstantiateComponent(const Component& source, SceneObject* parent, const glm::vec3* position,
                                const glm::quat* rotation) {
    Object* found = nullptr;
    InstantiateTree(source.object(), parent, position, rotation, &source, &found);
    return dynamic_cast<Component*>(found);
}
} // namespace detail

// ----------------------------------------------------------------- LoadScene

namespace {

// The text is parsed and its outer shape checked before the scene is touched, so Unreadable means
// that nothing was added to it. A bare array and an object with an objects array are read alike.
SceneLoadResult LoadSceneJson(Scene& scene, std::string_view text, FileReadContext& ctx) {
    Json doc;
    if (!ParseJson(text, doc, ctx)) return SceneLoadResult::Unreadable;

    const Json* objects = nullptr;
    if (doc.is_array()) {
        objects = &doc;
    } else if (doc.is_object() && doc.contains("objects") && doc["objects"].is_array()) {
        objects = &doc["objects"];
    } else {
        ctx.Error("{\"objects\": [...]} or an array of objects", doc);
        return SceneLoadResult::Unreadable;
    }

    // Held back until all fields are read, so no creation step meets a component whose references
    // are not yet filled in.
    scene.BeginDeferAwake();
    try {
        Builder b(scene, ctx);
        for (const Json& o : *objects)
            b.Build(o, nullptr, "Object");
        b.ReadFields();
    } catch (const std::exception& e) {
        // What was built stays, as after any bad field.
        ctx.ErrorException(e);
    }
    // Placed after the try block so that it also runs when building threw, which keeps the begin
    // and end calls paired.
    scene.EndDeferAwake();
    return ctx.errorCount() == 0 ? SceneLoadResult::Loaded : SceneLoadResult::LoadedWithErrors;
}

} // namespace

SceneLoadResult LoadSceneFile(Scene& scene, const std::string& file) {
    // A file path as given, else an asset path under the root.
    fs::path path(file);
    std::string label = file;
    if (!IsFile(path)) {
        if (!detail::IsSafeAssetPath(file)) {
            ReadContext ctx(file);
            ctx.ErrorText("a scene file, or an asset path inside the assets folder", "no such file");
            return SceneLoadResult::Unreadable;
        }
        // The name levels/one becomes levels/one.json, while a name that has an extension is left
        // as it is.
        label = fs::path(file).extension().empty() ? file + ".json" : file;
        path = fs::path(S().root) / label;
    }
    FileReadContext ctx(label, &scene);
    bool ok = false;
    // For a missing file ok stays false, so it ends in the same error as one that cannot be
    // opened.
    const std::string text = IsFile(path) ? ReadFile(path, ok) : std::string();
    if (!ok) {
        ctx.ErrorText("a readable scene file", "no such file");
        return SceneLoadResult::Unreadable;
    }
    return LoadSceneJson(scene, text, ctx);
}

// The name serves as the file name in messages, and nothing is read from disk under it.
SceneLoadResult LoadSceneText(Scene& scene, std::string_view text, const std::string& name) {
    FileReadContext ctx(name, &scene);
    return LoadSceneJson(scene, text, ctx);
}

// False does not mean that the scene is unchanged: LoadedWithErrors also gives false, although the
// objects that could be built are in it. Callers that need the difference use LoadSceneFile.
bool LoadScene(Scene& scene, const std::string& file) {
    return LoadSceneFile(scene, file) == SceneLoadResult::Loaded;
}

} // namespace th
