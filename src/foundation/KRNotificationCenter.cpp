/*
 * Delivers named notifications to registered callbacks. addObserver wraps a callback in a shared
 * Entry, files it under its name in the registry and returns a token that shares the Entry. post
 * copies the matching entries while holding the registry mutex, then calls each under the entry's
 * own callMutex if it is still alive. Resetting a token removes its entry from the registry and
 * then marks it dead under callMutex, so no call of it starts after reset returns. KRUserInfo is a
 * small key → std::any list searched linearly.
 */
#include "foundation/KRNotificationCenter.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace kr {

// An existing key gets the new value in place and keeps its position.
void KRUserInfo::set(std::string key, std::any value) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

// The pointer points into entries_ and stays valid until a set() adds an entry.
const std::any* KRUserInfo::find(std::string_view key) const {
    for (const auto& entry : entries_) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

struct KRObserverToken::Entry {
    const void* object;
    KRNotificationCenter::Callback callback;
    std::string name;
    // Held while the callback runs, so that removal waits for a call in progress on another thread.
    // Recursive so that a callback can remove itself.
    std::recursive_mutex callMutex;
    bool alive = true;
};

namespace {
// Transparent hashing lets find() take a string_view without building a std::string.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
} // namespace

struct KRNotificationCenter::Registry {
    mutable std::mutex mutex;
    std::unordered_map<std::string, std::vector<std::shared_ptr<KRObserverToken::Entry>>, NameHash,
                       std::equal_to<>>
        observers;
};

KRObserverToken& KRObserverToken::operator=(KRObserverToken&& other) noexcept {
    if (this != &other) {
        // The token's current registration is dropped first; a token without an entry returns
        // early from reset().
        reset();
        center_ = other.center_;
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void KRObserverToken::reset() {
    if (!entry_) return;
    // Removing the entry from the registry first keeps later posts from picking it up; the lock
    // below then waits for a call already under way.
    center_->remove(entry_);
    {
        std::lock_guard call(entry_->callMutex);
        entry_->alive = false;
    }
    entry_.reset();
    center_ = nullptr;
}

KRNotificationCenter::KRNotificationCenter() : registry_(std::make_unique<Registry>()) {}
KRNotificationCenter::~KRNotificationCenter() = default;

KRNotificationCenter& KRNotificationCenter::defaultCenter() {
    // Never destroyed: observers in static objects may outlive any ordinary static.
    static KRNotificationCenter* center = new KRNotificationCenter;
    return *center;
}

KRObserverToken KRNotificationCenter::addObserver(std::string_view name, const void* object,
                                                  Callback callback) {
    auto entry = std::make_shared<KRObserverToken::Entry>();
    entry->object = object;
    entry->callback = std::move(callback);
    entry->name = name;
    std::lock_guard lock(registry_->mutex);
    auto it = registry_->observers.find(name);
    // A new name starts with an empty list.
    if (it == registry_->observers.end()) it = registry_->observers.emplace(std::string(name), 0).first;
    it->second.push_back(entry);
    return KRObserverToken(this, std::move(entry));
}

void KRNotificationCenter::remove(const std::shared_ptr<KRObserverToken::Entry>& entry) {
    std::lock_guard lock(registry_->mutex);
    auto it = registry_->observers.find(entry->name);
    if (it == registry_->observers.end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    // Empty lists are erased, so post and hasObservers stop at the failed find.
    if (list.empty()) registry_->observers.erase(it);
}

bool KRNotificationCenter::hasObservers(std::string_view name, const void* object) const {
    std::lock_guard lock(registry_->mutex);
    auto it = registry_->observers.find(name);
    if (it == registry_->observers.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const auto& entry) { return !entry->object || entry->object == object; });
}

void KRNotificationCenter::post(std::string_view name, const void* object, KRUserInfo userInfo) {
    post(KRNotification{name, object, std::move(userInfo)});
}

void KRNotificationCenter::post(const KRNotification& notification) {
    // The snapshot's shared_ptrs keep each Entry alive even if its token is reset during the
    // calls.
    std::vector<std::shared_ptr<KRObserverToken::Entry>> targets;
    {
        std::lock_guard lock(registry_->mutex);
        auto it = registry_->observers.find(notification.name);
        if (it == registry_->observers.end()) return;
        for (const auto& entry : it->second) {
            if (!entry->object || entry->object == notification.object) targets.push_back(entry);
        }
    }
    // Called outside the registry lock, so callbacks may add and remove observers and post.
    for (const auto& entry : targets) {
        std::lock_guard call(entry->callMutex);
        // An entry reset after the snapshot was taken fails this check and is skipped.
        if (entry->alive) entry->callback(notification);
    }
}

} // namespace kr
