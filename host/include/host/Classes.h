#pragma once
// Objects, components with owners, lists, string lists, streams, events and the
// small value types shared by every unit. Needs no window.

#include "host/Config.h"
#include "host/Set.h"
#include "host/SysUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace host {

class TObject;
class TPersistent;
class TComponent;
class TClassInfo;  // published properties of a class (TypInfo.h)

// ---- value types -----------------------------------------------------------

struct TPoint {
    int X = 0;
    int Y = 0;
    constexpr bool operator==(const TPoint&) const = default;
};

// Same layout as the platform's RECT (four 32-bit edges), so the two convert freely.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool operator==(const TRect&) const = default;
};

constexpr TPoint Point(int x, int y) { return TPoint{x, y}; }
constexpr TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
constexpr TRect Bounds(int left, int top, int width, int height) {
    return TRect{left, top, left + width, top + height};
}
constexpr bool PtInRect(const TRect& r, TPoint p) {
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}
constexpr bool IsRectEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }
constexpr TRect OffsetRect(TRect r, int dx, int dy) {
    return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}
constexpr TRect InflateRect(TRect r, int dx, int dy) {
    return TRect{r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
}
HOST_API bool IntersectRect(TRect& dest, const TRect& a, const TRect& b);
HOST_API TRect UnionRect(const TRect& a, const TRect& b);

// ---- shift state, keys and shortcuts ------------------------------------------

enum TShiftStateFlag : unsigned char { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateFlag, 8>;

enum TMouseButton : unsigned char { mbLeft, mbRight, mbMiddle };

// A key with its modifiers in one 16-bit value: the virtual key in the low byte,
// scShift / scCtrl / scAlt in the high bits.
using TShortCut = Word;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

HOST_API TShortCut ShortCut(Word key, TShiftState shift);
HOST_API void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift);

// ---- events ------------------------------------------------------------------

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, Char& Key)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// ---- objects -------------------------------------------------------------------

class HOST_API TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject();

    // The class's name as the streaming system and messages know it ("TComponent").
    virtual String ClassName() const;
};

class TFreeWatcher;

// An object that can copy the state of another through Assign.
class HOST_API TPersistent : public TObject {
public:
    ~TPersistent() override;
    // Copies Source into this object; classes that know Source's kind override it.
    // The base asks Source to AssignTo this, and raises EConvertError when neither knows the other.
    virtual void Assign(TPersistent* Source);
    String ClassName() const override;

    // The table of published properties (TypInfo.h). A class that declares a table
    // of its own overrides ClassInfo to return its StaticClassInfo.
    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo* ClassInfo() const;

    // The object this one belongs to: an item's collection, a collection's owner; nullptr
    // for an object that belongs to none (a component's owner is Owner()).
    virtual TPersistent* GetOwner() const { return nullptr; }

    // Watcher hears (TFreeWatcher::PersistentFreed) once when this object is destroyed: the
    // free notification of any persistent object (a font, a collection item), as
    // FreeNotification is a component's. The notice comes as the object's last destructor
    // runs, when its own parts are gone: the watcher lets go of the pointer and reads
    // nothing through it. Adding a watcher twice is harmless.
    void AddFreeWatcher(TFreeWatcher* Watcher) const;
    void RemoveFreeWatcher(TFreeWatcher* Watcher) const;

protected:
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

// What watches persistent objects for their destruction; it stops watching every object
// when it is destroyed itself.
class HOST_API TFreeWatcher {
public:
    TFreeWatcher() = default;
    TFreeWatcher(const TFreeWatcher&) = delete;
    TFreeWatcher& operator=(const TFreeWatcher&) = delete;
    virtual void PersistentFreed(TPersistent* Object) = 0;

protected:
    virtual ~TFreeWatcher();
};

enum TComponentStateFlag : unsigned char {
    csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating, csFixups, csInline
};
using TComponentState = Set<TComponentStateFlag, 16>;

enum TOperation : unsigned char { opInsert, opRemove };

class TComponentWatch;

// A component with an owner. The owner destroys the components it owns in its
// destructor, the last one first; a component destroyed by other means leaves its
// owner's list. Components that asked for it through FreeNotification hear of the
// removal so they can drop their references.
class HOST_API TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    String ClassName() const override;
    static const TClassInfo& StaticClassInfo();  // publishes Name and Tag
    const TClassInfo* ClassInfo() const override;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;
    int ComponentIndex() const;
    TComponent* FindComponent(const String& name) const;  // owned component by name, ignoring case

    const String& Name() const { return FName; }
    // Raises EComponentError-style EInvalidOperation when the name is not an identifier
    // or another component of the same owner already has it.
    virtual void SetName(const String& name);

    TComponentState ComponentState() const { return FComponentState; }
    // The designer marks its components (and those they own) as designing.
    void SetDesigning(bool value, bool setChildren = true);

    // Loading protocol of the stream reader: csLoading is set while properties are read,
    // then Loaded runs and clears it.
    void SetLoading();
    virtual void Loaded();
    // csReading while the reader sets properties; csLoading taken back without Loaded
    // when a read is undone.
    void SetReading(bool value) {
        if (value) FComponentState += csReading;
        else FComponentState -= csReading;
    }
    void CancelLoading() { FComponentState -= csLoading; }
    // Marks of the form streams, kept after a read so the writer writes the same blocks:
    // csAncestor on a component its owner's class makes itself (an "inherited" block),
    // csInline on a frame placed in another root (an "inline" block).
    void SetAncestor(bool value) {
        if (value) FComponentState += csAncestor;
        else FComponentState -= csAncestor;
    }
    void SetInline(bool value) {
        if (value) FComponentState += csInline;
        else FComponentState -= csInline;
    }

    // The nesting of components in a form stream. The writer writes the components that
    // GetChildren hands to Proc inside this one's block; the base hands over, for the root,
    // the components it owns that have no parent component. A control overrides these to
    // nest by its parent window; the reader calls SetParentComponent with the enclosing
    // block's component.
    virtual void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root);
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent*) {}
    // The order of Child among its siblings (the order index of a form stream), Child being
    // one of the components GetChildren hands over for this: ChildOrder is its place, -1
    // when it is none of them; SetChildOrder moves it to place Order and returns the place
    // it had, or -1 without moving anything when Child is none of them or Order is out of
    // range. The base orders the components this one owns that have no parent component.
    virtual int ChildOrder(const TComponent* Child) const;
    virtual int SetChildOrder(TComponent* Child, int Order);

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    void DestroyComponents();
    void Destroying();  // marks csDestroying; done at the start of every destructor chain

    TComponentState FComponentState;

private:
    void ValidateRename(TComponent* AComponent, const String& newName) const;

    friend class TComponentWatch;
    TComponent* FOwner = nullptr;
    TComponentWatch* FWatches = nullptr;  // innermost first
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    String FName;
    int FTag = 0;
};

// Identifiers: a letter or underscore, then letters, underscores and digits. Letters are
// those of ASCII and every character beyond it that no block of signs, punctuation or
// spaces holds, so names in any script are identifiers ("BotãoDinâmico").
HOST_API bool IsIdentLetter(Char c);

// Watches a component across a call that may destroy it: an event handler, or a message
// to a native window procedure that raises events. An application may delete a control
// from any of its events (closing a page does); code that goes on after such a call asks
// Gone() before it touches the component again. A watch costs two pointer writes. Watches
// are local objects: those of one component end in the reverse order of their start.
class HOST_API TComponentWatch {
public:
    explicit TComponentWatch(TComponent* c) noexcept;
    TComponentWatch(const TComponentWatch&) = delete;
    TComponentWatch& operator=(const TComponentWatch&) = delete;
    ~TComponentWatch();
    // The component was destroyed since the watch began.
    bool Gone() const { return FComponent == nullptr; }

private:
    friend class TComponent;
    TComponent* FComponent;
    TComponentWatch* FOuter;
};

HOST_API bool IsValidIdent(const String& ident);

// ---- lists -------------------------------------------------------------------------

// A list of untyped pointers; bad indexes raise EListError "List index out of bounds (%d)".
class HOST_API TList : public TObject {
public:
    ~TList() override;
    String ClassName() const override;

    int Count() const { return static_cast<int>(FItems.size()); }
    void* Items(int index) const;
    void SetItems(int index, void* item);
    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    int Remove(void* item);
    int IndexOf(void* item) const;
    void Clear();
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }

private:
    void CheckIndex(int index) const;
    std::vector<void*> FItems;
};

[[noreturn]] HOST_API void ListIndexError(int index);

// ---- string lists ---------------------------------------------------------------------

// An ordered list of strings, each with an object attached. Abstract: the storage is
// the subclass's (TStringList keeps it in memory; a list box keeps it in its window).
class HOST_API TStrings : public TPersistent {
public:
    String ClassName() const override;

    virtual int Count() const = 0;
    String Strings(int index) const { return Get(index); }
    void SetStrings(int index, const String& s) { Put(index, s); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* o) { PutObject(index, o); }

    virtual int Add(const String& s);
    int AddObject(const String& s, TObject* o);
    virtual void Insert(int index, const String& s) = 0;
    void InsertObject(int index, const String& s, TObject* o);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int a, int b);
    void Move(int from, int to);
    void AddStrings(TStrings* strings);
    // The index of the first string equal to s, ignoring case; -1 when none.
    virtual int IndexOf(const String& s) const;
    int IndexOfObject(TObject* o) const;
    bool Equals(const TStrings* other) const;

    void Assign(TPersistent* Source) override;

    // Every string followed by a line break; assigning splits at CR, LF or CR LF.
    String Text() const;
    void SetText(const String& text);

    // The strings joined by commas; a string holding a blank, a control character, a
    // comma or a double quote is quoted with inner double quotes doubled; an empty string
    // is nothing between commas, and "" when it comes last ("a,""", a lone ""). Reading
    // splits at commas and unquoted blanks; a comma names a string after it, so a text
    // that ends in a comma ends in an empty string ("a," is "a" and ""). An empty text
    // (or blanks only) is no string.
    String CommaText() const;
    void SetCommaText(const String& text);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

protected:
    virtual String Get(int index) const = 0;
    virtual void Put(int index, const String& s);
    virtual TObject* GetObject(int index) const;
    virtual void PutObject(int index, TObject* o);
    virtual void SetUpdateState(bool updating);
    [[noreturn]] void Error(const String& message, int data) const;

private:
    int FUpdateCount = 0;
};

enum TDuplicates : unsigned char { dupIgnore, dupAccept, dupError };

// Strings kept in memory, optionally sorted, with change events.
class HOST_API TStringList : public TStrings {
public:
    ~TStringList() override;
    String ClassName() const override;

    int Count() const override { return static_cast<int>(FList.size()); }
    int Add(const String& s) override;
    void Insert(int index, const String& s) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int a, int b) override;
    int IndexOf(const String& s) const override;
    // Binary search of a sorted list; index receives the place of s or where it belongs.
    bool Find(const String& s, int& index) const;
    void Sort();

    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    String Get(int index) const override;
    void Put(int index, const String& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* o) override;
    void SetUpdateState(bool updating) override;
    virtual void Changed();
    virtual void Changing();

private:
    struct Item {
        String Text;
        TObject* Object = nullptr;
    };
    void CheckIndex(int index) const;
    void InsertItem(int index, const String& s);

    std::vector<Item> FList;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
};

// ---- collections -------------------------------------------------------------------------

class TCollection;

// One item of a collection: a persistent object whose published properties the form streams
// write inside the collection's value, one item block each. It belongs to one collection at
// a time and leaves it when it is destroyed.
class HOST_API TCollectionItem : public TPersistent {
public:
    explicit TCollectionItem(TCollection* Collection);
    ~TCollectionItem() override;
    String ClassName() const override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;
    TPersistent* GetOwner() const override;

    TCollection* Collection() const { return FCollection; }
    // Moves the item to another collection (its end), or out of any with nullptr.
    void SetCollection(TCollection* Value);
    // The item's place in its collection; -1 when it belongs to none.
    int Index() const;
    // Moves the item to place Value of its collection; EListError when out of range.
    void SetIndex(int Value);
    // A number unique within the collection, kept while the item lives.
    int ID() const { return FID; }
    // What lists and inspectors call the item; the class name unless a class says better.
    virtual String DisplayName() const;

protected:
    // Tells the collection that this item (or, with AllItems, every item) changed.
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

enum TCollectionNotification : unsigned char { cnAdded, cnDeleting };

// An ordered list of items of one class, owning them. A class-typed published property
// that holds a collection is streamed as the list of its items' properties; reading it
// replaces the items.
class HOST_API TCollection : public TPersistent {
public:
    // Makes a new item of the collection's class in Collection (new TItem(Collection)).
    using TItemFactory = TCollectionItem* (*)(TCollection* Collection);
    template <class TItem>
    static TCollectionItem* ItemOf(TCollection* Collection) {
        return new TItem(Collection);
    }

    TCollection(TPersistent* AOwner, TItemFactory ItemFactory);
    ~TCollection() override;
    String ClassName() const override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;
    TPersistent* GetOwner() const override { return FOwner; }

    int Count() const { return static_cast<int>(FItems.size()); }
    // EListError for a bad index.
    TCollectionItem* Items(int Index) const;
    TCollectionItem* Add();
    TCollectionItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    // The item with that ID; nullptr when none.
    TCollectionItem* FindItemID(int ID) const;
    // Each item of Source assigned to a new item of this one (the item class's Assign).
    void Assign(TPersistent* Source) override;

    // Changes inside the bracket reach Update once, when it closes.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    TNotifyEvent OnChange;

protected:
    // An item changed (nullptr: the list or every item); the base fires OnChange.
    virtual void Update(TCollectionItem* Item);
    // An item was added, or is about to go.
    virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item, int Index);
    void RemoveItem(TCollectionItem* Item);
    void Changed(TCollectionItem* Item);

    TPersistent* FOwner;
    TItemFactory FItemFactory;
    std::vector<TCollectionItem*> FItems;
    int FNextID = 0;
    int FUpdateCount = 0;
    bool FChangedInUpdate = false;
};

// ---- streams ---------------------------------------------------------------------------

enum TSeekOrigin : unsigned char { soBeginning, soCurrent, soEnd };

class HOST_API TStream : public TObject {
public:
    String ClassName() const override;
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t pos) { Seek(pos, soBeginning); }
    std::int64_t Size();
    // Read or write exactly count bytes; raise EReadError / EStreamError when short.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    std::int64_t CopyFrom(TStream* source, std::int64_t count);  // count 0 copies all of source
};

class HOST_API TMemoryStream : public TStream {
public:
    String ClassName() const override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size);
    void Clear();
    const Byte* Memory() const { return FData.data(); }
    const std::vector<Byte>& Bytes() const { return FData; }

private:
    std::vector<Byte> FData;
    std::int64_t FPos = 0;
};

}  // namespace host
