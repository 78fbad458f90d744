#pragma once

#include <cstddef>
#include <iterator>
#include <utility>

// Intrusive doubly linked list. The links live inside the linked objects: a
// linked type derives from ListElement (or embeds a ListNode<T> that points
// back to its owner), so linking and unlinking never allocate.
class ListElement
{
public:
    ListElement() : m_Prev(nullptr), m_Next(nullptr) {}
    // A dying element must not leave dangling links in its list.
    ~ListElement() { RemoveFromList(); }

    ListElement(const ListElement&) = delete;
    ListElement& operator=(const ListElement&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }

    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    // Links this element before pos (unlinking it first). Before itself: nothing.
    void InsertInList(ListElement* pos)
    {
        if (this == pos)
            return;
        RemoveFromList();
        m_Next = pos;
        m_Prev = pos->m_Prev;
        m_Prev->m_Next = this;
        pos->m_Prev = this;
    }

    ListElement* GetPrev() const { return m_Prev; }
    ListElement* GetNext() const { return m_Next; }

private:
    template<class T> friend class List;

    ListElement* m_Prev;
    ListElement* m_Next;
};

// A list node for objects that sit in several lists: it points back to its owner.
template<class T>
class ListNode : public ListElement
{
public:
    explicit ListNode(T* data = nullptr) : m_Data(data) {}

    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }
    T& operator*() const { return *m_Data; }
    T* operator->() const { return m_Data; }

private:
    T* m_Data;
};

template<class T>
class ListIterator
{
public:
    typedef std::bidirectional_iterator_tag iterator_category;
    typedef T value_type;
    typedef std::ptrdiff_t difference_type;
    typedef T* pointer;
    typedef T& reference;

    explicit ListIterator(ListElement* element = nullptr) : m_Element(element) {}

    T& operator*() const { return static_cast<T&>(*m_Element); }
    T* operator->() const { return static_cast<T*>(m_Element); }
    ListIterator& operator++() { m_Element = m_Element->GetNext(); return *this; }
    ListIterator operator++(int) { ListIterator old = *this; ++*this; return old; }
    ListIterator& operator--() { m_Element = m_Element->GetPrev(); return *this; }
    ListIterator operator--(int) { ListIterator old = *this; --*this; return old; }
    bool operator==(const ListIterator& other) const { return m_Element == other.m_Element; }
    bool operator!=(const ListIterator& other) const { return m_Element != other.m_Element; }

    ListElement* GetElement() const { return m_Element; }

private:
    ListElement* m_Element;
};

// T derives from ListElement. The list is a sentinel element: its next is the
// first node, its previous the last, and an empty list points to itself.
template<class T>
class List
{
public:
    typedef ListIterator<T> iterator;
    typedef ListIterator<T> const_iterator;

    List() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    ~List() { clear(); }

    List(const List&) = delete;
    List& operator=(const List&) = delete;

    iterator begin() const { return iterator(m_Root.m_Next); }
    iterator end() const { return iterator(const_cast<ListElement*>(&m_Root)); }

    bool empty() const { return m_Root.m_Next == &m_Root; }
    T& front() const { return static_cast<T&>(*m_Root.m_Next); }
    T& back() const { return static_cast<T&>(*m_Root.m_Prev); }

    // Counts by walking the list.
    size_t size() const
    {
        size_t count = 0;
        for (const ListElement* e = m_Root.m_Next; e != &m_Root; e = e->m_Next)
            ++count;
        return count;
    }

    void push_back(T& node) { node.InsertInList(&m_Root); }
    void push_front(T& node) { node.InsertInList(m_Root.m_Next); }
    void insert(iterator pos, T& node) { node.InsertInList(pos.GetElement()); }
    iterator erase(iterator pos)
    {
        iterator next(pos.GetElement()->m_Next);
        pos->RemoveFromList();
        return next;
    }
    void pop_front() { if (!empty()) m_Root.m_Next->RemoveFromList(); }
    void pop_back() { if (!empty()) m_Root.m_Prev->RemoveFromList(); }

    // Unlinks every node (both links cleared) and empties the list.
    void clear()
    {
        ListElement* e = m_Root.m_Next;
        while (e != &m_Root)
        {
            ListElement* next = e->m_Next;
            e->m_Prev = e->m_Next = nullptr;
            e = next;
        }
        m_Root.m_Prev = m_Root.m_Next = &m_Root;
    }

    // Moves every node of other, in order, to the end of this list.
    void append(List& other)
    {
        if (&other == this || other.empty())
            return;
        ListElement* first = other.m_Root.m_Next;
        ListElement* last = other.m_Root.m_Prev;
        first->m_Prev = m_Root.m_Prev;
        m_Root.m_Prev->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
        other.m_Root.m_Prev = other.m_Root.m_Next = &other.m_Root;
    }

    void swap(List& other)
    {
        if (&other == this)
            return;
        std::swap(m_Root.m_Prev, other.m_Root.m_Prev);
        std::swap(m_Root.m_Next, other.m_Root.m_Next);
        RepairRoot(other.m_Root, m_Root);
        RepairRoot(m_Root, other.m_Root);
    }

private:
    // root took over the links of formerly: point its nodes back at root, or
    // make it point to itself when it took over an empty list.
    static void RepairRoot(ListElement& root, ListElement& formerly)
    {
        if (root.m_Next == &formerly)
        {
            root.m_Prev = root.m_Next = &root;
            return;
        }
        root.m_Next->m_Prev = &root;
        root.m_Prev->m_Next = &root;
    }

    ListElement m_Root;
};
