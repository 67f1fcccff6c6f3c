// Trees: linking and unlinking of nodes, pre-order walks and the traversal with a callback,
// copies and clones through the nodes' virtual operations, and the tree stream that the
// native scene archive embeds. Every pass over a subtree is a loop over the links, so that
// no depth of tree, loaded or built, can run the stack out.
#include "tools/foundation/Tree.h"

#include "platform/core/Exceptions.h"
#include "platform/core/UserPrompt.h"

IMPLEMENT_SERIAL(CTreeNode, CObject, VERSIONABLE_SCHEMA | 2)
IMPLEMENT_SERIAL(CTree, CObject, VERSIONABLE_SCHEMA | 2)

namespace {

// Words of the tree stream.
enum : UINT {
    kChainEnd = 0,
    kHasChildren = 1,
    kNoChildren = 2,
    kNodeFollows = 3,   // class reference and the node's own data follow
    kGivenNode = 4,     // the node the stream is read under (the root); its data is not stored
};

constexpr UINT kNodeVersion = 2;
constexpr UINT kTreeSchema = 2;
constexpr UINT kMessageLength = 512;

// What the user is told about an archive error unless the tree is silent.
void reportArchiveError(const CException& error) {
    TCHAR text[kMessageLength];
    if (error.GetErrorMessage(text, kMessageLength)) AfxMessageBox(text, MB_OK);
}

}  // namespace

// ---------------------------------------------------------------- CTreeNode

CTreeNode::CTreeNode() = default;

CTreeNode::~CTreeNode() = default;

CTreeNode::CTreeNode(const CTreeNode& other) : CObject(other), m_data(other.m_data), m_flags(other.m_flags) {}

CTreeNode& CTreeNode::operator=(const CTreeNode& other) {
    if (this != &other) {
        m_data = other.m_data;
        m_flags = other.m_flags;
    }
    return *this;
}

void CTreeNode::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kNodeVersion << m_flags;
        m_data.Serialize(ar);
        return;
    }
    // Signed on purpose: a schema that a derived class has already taken reads as all ones,
    // which must select the old form like any schema below 2.
    const int schema = static_cast<int>(ar.GetObjectSchema());
    if (schema >= 2) {
        UINT version = 0;
        ar >> version >> m_flags;
        m_data.Serialize(ar);
    } else {
        ar >> m_flags;
    }
}

CString CTreeNode::GetDisplayName() const {
    return CString();
}

CTreeNode* CTreeNode::Copy() const {
    return nullptr;
}

CTreeNode* CTreeNode::Clone() const {
    return nullptr;
}

int CTreeNode::operator==(const CTreeNode&) const {
    return 1;
}

void CTreeNode::SetFlag(UINT bits, int on) {
    if (on)
        m_flags |= bits;
    else
        m_flags &= ~bits;
}

// ---------------------------------------------------------------- callbacks

int TreeSearchCallback::VisitNode(CTreeNode* node, int) {
    if (node && m_pLookedFor && m_pLookedFor->operator==(*node)) {
        m_pFoundNode = node;
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- links

CTree::CTree() = default;

CTree::~CTree() {
    deleteChain(m_root);
}

void CTree::unlink(CTreeNode* node) {
    if (node->m_left)
        node->m_left->m_right = node->m_right;
    else if (node->m_parent && node->m_parent->m_child == node)
        node->m_parent->m_child = node->m_right;
    if (node->m_right) node->m_right->m_left = node->m_left;
    node->m_parent = node->m_left = node->m_right = nullptr;
}

CTreeNode* CTree::lastChildOf(CTreeNode* parent) {
    CTreeNode* last = parent->m_child;
    if (last)
        while (last->m_right) last = last->m_right;
    return last;
}

void CTree::linkBehind(CTreeNode* parent, CTreeNode* last, CTreeNode* node) {
    CTreeNode* next = last ? last->m_right : parent->m_child;
    node->m_parent = parent;
    node->m_left = last;
    node->m_right = next;
    if (next) next->m_left = node;
    if (last)
        last->m_right = node;
    else
        parent->m_child = node;
}

void CTree::deleteChain(CTreeNode* first) {
    CTreeNode* const top = first ? first->m_parent : nullptr;
    CTreeNode* node = first;
    while (node) {
        if (node->m_child) {
            node = node->m_child;
            continue;
        }
        CTreeNode* const right = node->m_right;
        CTreeNode* const parent = node->m_parent;
        delete node;
        if (right) {
            node = right;
        } else if (parent == top) {
            node = nullptr;
        } else {
            // Every child of parent is gone: it is a leaf now.
            parent->m_child = nullptr;
            node = parent;
        }
    }
}

void CTree::SetRoot(CTreeNode* root) {
    if (root == m_root) return;
    if (root) unlink(root);
    CTreeNode* const previous = m_root;
    m_root = root;
    deleteChain(previous);
}

int CTree::GetDepth(const CTreeNode* node) {
    int depth = 0;
    for (const CTreeNode* up = node ? node->m_parent : nullptr; up; up = up->m_parent) ++depth;
    return depth;
}

void CTree::AddChild(CTreeNode* parent, CTreeNode* node, int atEnd) {
    if (!parent) parent = m_root;
    if (!parent || !node || node == parent) return;
    unlink(node);
    linkBehind(parent, atEnd ? lastChildOf(parent) : nullptr, node);
}

void CTree::AddRight(CTreeNode* node, CTreeNode* newNode) {
    if (!node) node = m_root;
    if (!node || !newNode || newNode == node) return;
    if (node == m_root) {
        AddChild(m_root, newNode, 1);
        return;
    }
    unlink(newNode);
    if (node->m_parent) {
        linkBehind(node->m_parent, node, newNode);
        return;
    }
    // A chain of unlinked nodes that is not under any parent yet.
    newNode->m_left = node;
    newNode->m_right = node->m_right;
    if (node->m_right) node->m_right->m_left = newNode;
    node->m_right = newNode;
}

CTreeNode* CTree::RemoveNode(CTreeNode* node) {
    if (!node || node == m_root) return nullptr;
    CTreeNode* const neighbour = node->m_left ? node->m_left : node->m_parent;
    unlink(node);
    return neighbour;
}

CTreeNode* CTree::DeleteNode(CTreeNode* node) {
    if (!node) return nullptr;
    if (node == m_root) {
        DeleteAll();
        return nullptr;
    }
    CTreeNode* const neighbour = RemoveNode(node);
    deleteChain(node);
    return neighbour;
}

void CTree::DeleteAll() {
    if (m_root) DeleteChilds(m_root->m_child);
}

void CTree::DeleteChilds(CTreeNode* first) {
    if (!first) return;
    if (first == m_root) {
        DeleteAll();
        return;
    }
    if (first->m_left)
        first->m_left->m_right = nullptr;
    else if (first->m_parent && first->m_parent->m_child == first)
        first->m_parent->m_child = nullptr;
    first->m_left = nullptr;
    deleteChain(first);
}

int CTree::MoveNode(CTreeNode* node, CTreeNode* newParent) {
    if (!node || !newParent || node == m_root) return 0;
    for (const CTreeNode* up = newParent; up; up = up->m_parent)
        if (up == node) return 0;
    RemoveNode(node);
    AddChild(newParent, node, 0);
    return 1;
}

// ---------------------------------------------------------------- walks

CTreeNode* CTree::GetFirstNode(CTreeNode* from) const {
    if (!from) from = m_root;
    return from ? from->m_child : nullptr;
}

CTreeNode* CTree::GetNextNode(CTreeNode* current, CTreeNode* bound) {
    if (!current) return nullptr;
    if (current->m_child) return current->m_child;
    // The bound's own neighbours lie outside its subtree.
    for (CTreeNode* up = current; up && up != bound; up = up->m_parent)
        if (up->m_right) return up->m_right;
    return nullptr;
}

int CTree::GetChildNbr(const CTreeNode* node, int directOnly) {
    if (!node) return 0;
    int count = 0;
    if (directOnly) {
        for (const CTreeNode* child = node->m_child; child; child = child->m_right) ++count;
        return count;
    }
    CTreeNode* const bound = const_cast<CTreeNode*>(node);
    for (CTreeNode* below = bound->m_child; below; below = GetNextNode(below, bound)) ++count;
    return count;
}

void CTree::DoTraversal(CTreeNode* start, int mode, TreeTraversalCallback* callback) {
    if (!start) start = m_root;
    if (!start || !callback) return;
    const bool circular = mode == TREE_TRAVERSAL_CIRCULAR;
    const bool childrenOnly = mode == TREE_TRAVERSAL_CHILDREN;

    // The circular walk starts at the start node itself without visiting it; the others at
    // its first child, one level below it.
    CTreeNode* node = circular ? start : start->m_child;
    if (!node) return;
    int depth = 1;
    bool visit = !circular;

    for (;;) {
        if (visit && node != m_root) {
            if (!callback->VisitNode(node, node->m_child ? TREE_VISIT_ENTER : TREE_VISIT_LEAF)) return;
            if (circular && node == start) return;
        }
        visit = true;
        if (!childrenOnly && node->m_child) {
            node = node->m_child;
            ++depth;
            continue;
        }
        if (node->m_right) {
            node = node->m_right;
            continue;
        }
        // Climb until a node has a right neighbour.
        for (;;) {
            node = node->m_parent;
            if (!node) return;   // the top of a subtree that hangs in no tree
            if (node == m_root) {
                // The circular walk wraps around through the root, which is never visited;
                // one that started at the root has then seen the whole tree.
                if (!circular || start == m_root) return;
                visit = false;
                break;
            }
            if (!circular && --depth == 0) return;
            if (!callback->VisitNode(node, TREE_VISIT_LEAVE)) return;
            if (node->m_right) {
                node = node->m_right;
                break;
            }
        }
    }
}

CTreeNode* CTree::NodeExist(int mode, CTreeNode* start, const CTreeNode* lookedFor) {
    if (!lookedFor) return nullptr;
    if (m_root && lookedFor->operator==(*m_root)) return m_root;
    TreeSearchCallback search(this, lookedFor);
    DoTraversal(start, mode, &search);
    return search.m_pFoundNode;
}

// ---------------------------------------------------------------- copies and clones

void CTree::buildCopies(CTreeNode* first, CTreeNode* target, MakeNode make) {
    CTreeNode* const top = first->m_parent;
    CTreeNode* source = first;
    CTreeNode* into = target;             // the copy of source's parent
    CTreeNode* last = lastChildOf(target);  // the last child of into
    while (source) {
        CTreeNode* const made = (source->*make)();
        if (made) {
            linkBehind(into, last, made);
            if (source->m_child) {
                into = made;
                last = nullptr;
                source = source->m_child;
                continue;
            }
            last = made;
        }
        // A source without a copy is left out with its subtree.
        for (;;) {
            if (source->m_right) {
                source = source->m_right;
                break;
            }
            if (source->m_parent == top) {
                source = nullptr;
                break;
            }
            source = source->m_parent;
            last = into;
            into = into->m_parent;
        }
    }
}

CTreeNode* CTree::duplicateNode(CTreeNode* node, CTreeNode* parent, int withChildren, MakeNode make) {
    if (!parent) parent = m_root;
    if (!node || !parent) return nullptr;
    CTreeNode* const made = (node->*make)();
    if (!made) return nullptr;
    // The copy grows unlinked, so that copying a node into its own subtree cannot meet it.
    try {
        if (withChildren && node->m_child) buildCopies(node->m_child, made, make);
    } catch (...) {
        deleteChain(made);
        throw;
    }
    linkBehind(parent, lastChildOf(parent), made);
    return made;
}

void CTree::duplicateChain(CTreeNode* first, CTreeNode* newParent, MakeNode make) {
    if (!newParent) newParent = m_root;
    if (!first || !newParent) return;
    // Built under a holder first, for the same reason as in duplicateNode.
    CTreeNode holder;
    try {
        buildCopies(first, &holder, make);
    } catch (...) {
        deleteChain(holder.m_child);
        throw;
    }
    CTreeNode* last = lastChildOf(newParent);
    for (CTreeNode* made = holder.m_child; made;) {
        CTreeNode* const next = made->m_right;
        linkBehind(newParent, last, made);
        last = made;
        made = next;
    }
    holder.m_child = nullptr;
}

CTreeNode* CTree::CopyNode(CTreeNode* node, CTreeNode* parent, int withChildren) {
    return duplicateNode(node, parent, withChildren, &CTreeNode::Copy);
}

void CTree::CopyChilds(CTreeNode* first, CTreeNode* newParent) {
    duplicateChain(first, newParent, &CTreeNode::Copy);
}

CTreeNode* CTree::CloneNode(CTreeNode* node, CTreeNode* parent, int withChildren) {
    if (!node || !parent) return nullptr;
    return duplicateNode(node, parent, withChildren, &CTreeNode::Clone);
}

void CTree::CloneChilds(CTreeNode* first, CTreeNode* newParent) {
    duplicateChain(first, newParent, &CTreeNode::Clone);
}

// ---------------------------------------------------------------- tree stream

void CTree::Serialize(CArchive& ar) {
    try {
        ar.SerializeClass(RUNTIME_CLASS(CTree));
        if (ar.IsLoading() && ar.GetObjectSchema() != kTreeSchema)
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        NodeSerialize(m_root, ar);
    } catch (CArchiveException* error) {
        if (!m_silent) reportArchiveError(*error);
        throw;
    }
}

void CTree::NodeSerialize(CTreeNode* node, CArchive& ar) {
    if (ar.IsStoring())
        storeChain(node, ar);
    else
        loadChain(node, ar);
}

void CTree::storeChain(CTreeNode* first, CArchive& ar) {
    CTreeNode* node = first;
    size_t level = 0;
    while (node) {
        if (node == m_root) {
            ar << kGivenNode;
        } else {
            ar << kNodeFollows;
            ar.WriteClass(node->GetRuntimeClass());
            node->Serialize(ar);
        }
        if (node->m_child) {
            ar << kHasChildren;
            node = node->m_child;
            ++level;
            continue;
        }
        ar << kNoChildren;
        while (!node->m_right) {
            ar << kChainEnd;
            if (level == 0) return;
            node = node->m_parent;
            --level;
        }
        node = node->m_right;
    }
    ar << kChainEnd;   // an empty chain
}

void CTree::loadChain(CTreeNode* given, CArchive& ar) {
    // Nodes are linked under an existing node only: a tree without a root takes none.
    if (!given) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    CTreeNode* const lastBefore = lastChildOf(given);
    try {
        // The chain being read hangs under parent; the top-level chain and the children of
        // the given node both hang under the given node and share its last child.
        size_t level = 0;
        CTreeNode* parent = given;
        CTreeNode* givenLast = lastBefore;
        CTreeNode* last = nullptr;   // the last child of parent when it is not the given node
        for (;;) {
            UINT code = 0;
            ar >> code;
            if (code == kChainEnd) {
                if (level == 0) return;
                CTreeNode* const finished = parent;
                --level;
                parent = level == 0 ? given : finished->m_parent;
                if (parent != given) last = finished;
                continue;
            }

            CTreeNode* selected = nullptr;
            if (code == kGivenNode) {
                // The writer puts the root only into the top-level chain.
                if (level != 0) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
                selected = given;
            } else if (code == kNodeFollows) {
                CRuntimeClass* const nodeClass = ar.ReadClass(RUNTIME_CLASS(CTreeNode));
                CObject* const object = nodeClass->CreateObject();
                if (!object || !object->IsKindOf(RUNTIME_CLASS(CTreeNode))) {
                    delete object;
                    AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
                }
                CTreeNode* const made = static_cast<CTreeNode*>(object);
                try {
                    made->Serialize(ar);
                } catch (...) {
                    delete made;
                    throw;
                }
                CTreeNode*& lastOfParent = parent == given ? givenLast : last;
                linkBehind(parent, lastOfParent, made);
                lastOfParent = made;
                selected = made;
            } else {
                AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
            }

            UINT children = 0;
            ar >> children;
            if (children == kHasChildren) {
                ++level;
                parent = selected;
                if (selected != given) last = nullptr;
            }
        }
    } catch (...) {
        // A stream that fails adds nothing: what it linked goes again.
        DeleteChilds(lastBefore ? lastBefore->m_right : given->m_child);
        throw;
    }
}
