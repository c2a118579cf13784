// The flow graph and its maximum flow by growing search trees.
//
// A source tree and a sink tree grow from the nodes tied to their terminal. When a node of one
// reaches a node of the other along an arc with residual capacity, the path through that arc is
// augmented by its bottleneck; nodes whose tree arc is saturated become orphans, which look for
// a new parent in their own tree (the nearest to the terminal by cached, time-stamped
// distances) or leave the tree. When no active node is left the flow is maximal, and the sink
// tree's nodes are the sink side of a minimum cut; every other node is on the source side.
//
// Nodes and arcs are flat arrays linked by index. Capacities are 16.16 costs in 32 bits; the
// total flow is kept in 64. Orphan entries come from blocks of as many entries as nodes; the
// first block suffices, since a node is an orphan once at a time.
#include <algorithm>
#include <cstring>
#include <limits>

#include "base/numeric.h"
#include "matting/face_matting.h"

namespace quarnel {
namespace {

// Stands for "no path to the terminal" as a distance. process_orphan() starts its best distance
// here and takes a candidate only if strictly nearer, so an unreachable neighbour is never chosen.
constexpr int32_t kInfinite = std::numeric_limits<int32_t>::max();
// Bit 0 of a node's flags. Grab-cut reads the same bit with a literal 1 after the cut, so the two
// must agree.
constexpr int32_t kSinkFlag = 1;

// Runs one maximum flow on a borrowed graph, changing its residuals in place. A positive terminal
// is capacity left from the source, a negative one capacity left to the sink. A parent is the
// index of the arc leading from a node to its parent, or one of the negative kFlow codes. Flow
// runs from parent to child in the source tree and from child to parent in the sink tree, which is
// why each residual test below picks either an arc or its sister.
class Flow {
 public:
  Flow(MemHandle memory, FlowGraph& graph) : memory_(memory), g_(graph) {}

  int32_t run() {
    g_.queue0_first = g_.queue0_last = g_.queue1_first = g_.queue1_last = -1;
    g_.orphan_first = g_.orphan_last = nullptr;
    g_.time = 0;
    if (!add_block()) return kErrOutOfMemory;
    for (int32_t i = 0; i < g_.node_count; ++i) {
      FlowNode& node = g_.nodes[i];
      node.next_active = -1;
      node.stamp = 0;
      node.flags &= ~7;
      if (node.terminal != 0) {
        if (node.terminal < 0) node.flags |= kSinkFlag;
        node.parent = kFlowTerminal;
        node.distance = 1;
        activate(i);
      } else {
        node.parent = kFlowFree;
      }
    }
    int32_t current = -1;
    for (;;) {
      if (current >= 0) {
        g_.nodes[current].next_active = -1;
        // Adoption may have cut the current node out of its tree, in which case it has nothing
        // left to grow from. Otherwise the same node is grown again, since its scan stopped at the
        // first meeting arc.
        if (g_.nodes[current].parent == kFlowFree) current = -1;
      }
      if (current < 0) {
        current = next_active();
        if (current < 0) break;
      }
      const int32_t meeting = grow(current);
      // The clock advances before adoption, so no older stamp equals it, and a distance counts as
      // verified only if this adoption stamped it.
      ++g_.time;
      if (meeting < 0) {
        current = -1;
        continue;
      }
      // The self link makes the node look queued, so activate() during adoption does not add it a
      // second time while it is still the current node.
      g_.nodes[current].next_active = current;
      augment(meeting);
      // augment() returns nothing and reports a failed allocation through failed_. It must be
      // tested before adopt(), because an orphan without an entry would never be processed.
      if (failed_ || !adopt()) return kErrOutOfMemory;
    }
    // A node freed from the sink tree keeps its flag; left so, the cut would mix the two
    // minimum cuts and be no minimum. Free nodes go to the source side.
    for (int32_t i = 0; i < g_.node_count; ++i) {
      if (g_.nodes[i].parent == kFlowFree) g_.nodes[i].flags &= ~kSinkFlag;
    }
    return kOk;
  }

 private:
  FlowNode& node(int32_t i) { return g_.nodes[i]; }
  FlowArc& arc(int32_t a) { return g_.arcs[a]; }
  bool in_sink(int32_t i) const { return (g_.nodes[i].flags & kSinkFlag) != 0; }

  // Appends to the second queue. A next_active of -1 means not queued, and the last node links to
  // itself so that it too reads as queued: with 4 then 7 waiting, node 4 holds 7 and node 7 holds
  // 7.
  void activate(int32_t i) {
    if (node(i).next_active != -1) return;
    if (g_.queue1_last >= 0) {
      node(g_.queue1_last).next_active = i;
    } else {
      g_.queue1_first = i;
    }
    g_.queue1_last = i;
    node(i).next_active = i;
  }

  // Takes nodes from the first queue and, when that is empty, moves the second into its place, so
  // nodes activated meanwhile wait for the next round. Returns -1 when both are empty.
  int32_t next_active() {
    for (;;) {
      int32_t i = g_.queue0_first;
      if (i < 0) {
        g_.queue0_first = g_.queue1_first;
        g_.queue0_last = g_.queue1_last;
        g_.queue1_first = g_.queue1_last = -1;
        i = g_.queue0_first;
        if (i < 0) return -1;
      }
      if (node(i).next_active == i) {
        g_.queue0_first = g_.queue0_last = -1;
      } else {
        g_.queue0_first = node(i).next_active;
      }
      node(i).next_active = -1;
      // Nodes freed while waiting are not unlinked from the queue; they are dropped here.
      if (node(i).parent != kFlowFree) return i;
    }
  }

  // The meeting arc, from the source tree to the sink tree, or -1.
  int32_t grow(int32_t i) {
    const bool sink = in_sink(i);
    for (int32_t a = node(i).first_arc; a >= 0; a = arc(a).next) {
      // The source tree needs room from i to j, the sink tree from j to i.
      const int32_t open = sink ? arc(arc(a).sister).residual : arc(a).residual;
      if (open <= 0) continue;
      const int32_t j = arc(a).head;
      FlowNode& to = node(j);
      if (to.parent == kFlowFree) {
        to.flags = sink ? (to.flags | kSinkFlag) : (to.flags & ~kSinkFlag);
        // The sister leads from j back to i, the direction a parent arc must have.
        to.parent = arc(a).sister;
        to.stamp = node(i).stamp;
        to.distance = node(i).distance + 1;
        activate(j);
      } else if (in_sink(j) != sink) {
        // augment() expects the arc that runs from the source side to the sink side. When the sink
        // tree found the meeting, that is the sister.
        return sink ? arc(a).sister : a;
      } else if (to.stamp <= node(i).stamp && to.distance > node(i).distance) {
        to.parent = arc(a).sister;
        to.stamp = node(i).stamp;
        to.distance = node(i).distance + 1;
      }
    }
    return -1;
  }

  // Used by augment(). The entry goes to the head of the list, while make_orphan_rear() appends
  // the children that adoption cuts loose.
  void make_orphan_front(int32_t i) {
    node(i).parent = kFlowOrphan;
    if (!g_.free_entry && !add_block()) {
      failed_ = true;
      return;
    }
    OrphanEntry* entry = take_entry();
    entry->node = i;
    entry->next = g_.orphan_first;
    g_.orphan_first = entry;
    if (!g_.orphan_last) g_.orphan_last = entry;
  }

  bool make_orphan_rear(int32_t i) {
    node(i).parent = kFlowOrphan;
    if (!g_.free_entry && !add_block()) return false;
    OrphanEntry* entry = take_entry();
    entry->node = i;
    entry->next = nullptr;
    if (g_.orphan_last) {
      g_.orphan_last->next = entry;
    } else {
      g_.orphan_first = entry;
    }
    g_.orphan_last = entry;
    return true;
  }

  // Finds the smallest residual on the path from source to sink, then pushes that much through it.
  // With 3 left at the source, 5 on the meeting arc and -4 at the sink, 3 is pushed: the source
  // end falls to 0 and becomes an orphan, the arc keeps 2, and the sink end becomes -1.
  void augment(int32_t meeting) {
    const int32_t tail = arc(arc(meeting).sister).head;
    const int32_t head = arc(meeting).head;
    int32_t bottleneck = arc(meeting).residual;
    int32_t i = tail;
    for (; node(i).parent != kFlowTerminal; i = arc(node(i).parent).head) {
      bottleneck = std::min(bottleneck, arc(arc(node(i).parent).sister).residual);
    }
    bottleneck = std::min(bottleneck, node(i).terminal);
    for (i = head; node(i).parent != kFlowTerminal; i = arc(node(i).parent).head) {
      bottleneck = std::min(bottleneck, arc(node(i).parent).residual);
    }
    bottleneck = std::min(bottleneck, -node(i).terminal);

    arc(meeting).residual -= bottleneck;
    arc(arc(meeting).sister).residual += bottleneck;
    for (i = tail;;) {
      // Kept in a local because make_orphan_front() overwrites the node's parent while the walk
      // still needs the arc.
      const int32_t parent = node(i).parent;
      if (parent == kFlowTerminal) break;
      arc(parent).residual += bottleneck;
      arc(arc(parent).sister).residual -= bottleneck;
      const int32_t next = arc(parent).head;
      if (arc(arc(parent).sister).residual == 0) make_orphan_front(i);
      i = next;
    }
    node(i).terminal -= bottleneck;
    if (node(i).terminal == 0) make_orphan_front(i);
    for (i = head;;) {
      const int32_t parent = node(i).parent;
      if (parent == kFlowTerminal) break;
      arc(arc(parent).sister).residual += bottleneck;
      arc(parent).residual -= bottleneck;
      const int32_t next = arc(parent).head;
      if (arc(parent).residual == 0) make_orphan_front(i);
      i = next;
    }
    node(i).terminal += bottleneck;
    if (node(i).terminal == 0) make_orphan_front(i);
    g_.flow += bottleneck;
  }

  // Settles one orphan at a time together with the descendants it cuts loose. The rest of the list
  // is set aside, so orphans appended by process_orphan() are handled before it is put back.
  bool adopt() {
    while (g_.orphan_first) {
      OrphanEntry* rest = g_.orphan_first->next;
      OrphanEntry* rest_last = rest ? g_.orphan_last : nullptr;
      g_.orphan_first->next = nullptr;
      g_.orphan_last = g_.orphan_first;
      while (g_.orphan_first) {
        OrphanEntry* entry = g_.orphan_first;
        g_.orphan_first = entry->next;
        if (!g_.orphan_first) g_.orphan_last = nullptr;
        const int32_t i = entry->node;
        // The entry is returned before the orphan is processed, so an orphan made by that call can
        // reuse it.
        entry->next = g_.free_entry;
        g_.free_entry = entry;
        if (!process_orphan(i)) return false;
      }
      g_.orphan_first = rest;
      g_.orphan_last = rest_last;
    }
    return true;
  }

  // The distance from j to its terminal along parents, stamping the path; kInfinite when the
  // path ends at an orphan.
  int32_t distance_to_terminal(int32_t j) {
    int32_t distance = 0;
    for (int32_t k = j;;) {
      // A node stamped at this time has a path already found free of orphans, so its distance can
      // be added without walking further.
      if (node(k).stamp == g_.time) {
        distance += node(k).distance;
        break;
      }
      const int32_t parent = node(k).parent;
      ++distance;
      if (parent == kFlowTerminal) {
        node(k).stamp = g_.time;
        node(k).distance = 1;
        break;
      }
      if (parent < 0) return kInfinite;
      k = arc(parent).head;
    }
    // Second walk, writing falling distances up to the first stamped node. For j two arcs below a
    // node tied to the terminal, the distance is 3: j gets 3, its parent 2, and the tied node
    // already has 1.
    int32_t d = distance;
    for (int32_t k = j; node(k).stamp != g_.time; k = arc(node(k).parent).head) {
      node(k).stamp = g_.time;
      node(k).distance = d--;
    }
    return distance;
  }

  bool process_orphan(int32_t i) {
    const bool sink = in_sink(i);
    int32_t best_arc = -1;
    int32_t best = kInfinite;
    for (int32_t a = node(i).first_arc; a >= 0; a = arc(a).next) {
      const int32_t open = sink ? arc(a).residual : arc(arc(a).sister).residual;
      const int32_t j = arc(a).head;
      if (open <= 0 || in_sink(j) != sink || node(j).parent == kFlowFree) continue;
      // A descendant of i also passes the test above, but its path ends at i, itself still marked
      // an orphan, so it yields kInfinite and no cycle can form.
      const int32_t d = distance_to_terminal(j);
      if (d < best) {
        best = d;
        best_arc = a;
      }
    }
    if (best_arc >= 0) {
      node(i).parent = best_arc;
      node(i).stamp = g_.time;
      node(i).distance = best + 1;
      return true;
    }
    node(i).parent = kFlowFree;
    for (int32_t a = node(i).first_arc; a >= 0; a = arc(a).next) {
      const int32_t j = arc(a).head;
      if (in_sink(j) != sink || node(j).parent == kFlowFree) continue;
      const int32_t open = sink ? arc(a).residual : arc(arc(a).sister).residual;
      // This neighbour could grow into i again, so it must be active; otherwise the search could
      // end with a path still open.
      if (open > 0) activate(j);
      const int32_t parent = node(j).parent;
      if (parent >= 0 && arc(parent).head == i && !make_orphan_rear(j)) return false;
    }
    return true;
  }

  OrphanEntry* take_entry() {
    OrphanEntry* entry = g_.free_entry;
    g_.free_entry = entry->next;
    return entry;
  }

  // Entry 0 is never handed out: its next links the blocks so that they can be freed. The others
  // form the free list, the last one chaining to whatever was free before. The minimum of 2 keeps
  // block[1] valid for a graph of one node.
  bool add_block() {
    const int32_t size = std::max(g_.node_room - 1, 2);
    auto* block = allocate_records<OrphanEntry>(memory_, size);
    if (!block) return false;
    block[0] = {0, g_.block_list};
    g_.block_list = block;
    g_.current_block = block;
    for (int32_t k = 1; k < size; ++k) block[k] = {0, k + 1 < size ? &block[k + 1] : g_.free_entry};
    g_.free_entry = &block[1];
    return true;
  }

  MemHandle memory_;
  FlowGraph& g_;
  bool failed_ = false;
};

}  // namespace

extern "C" {

// Overwrites the record without freeing what it holds, so it must not own arrays already.
// node_room is one more than the nodes that fit: for 10 nodes it is 11, and the other functions
// subtract the one again.
int32_t qfvideomskd_Alloc_Fgraph(MemHandle memory, FlowGraph* graph, int32_t max_nodes,
                                 int32_t max_arcs) {
  if (!graph) return kSkinExtractNull;
  *graph = {};
  graph->queue0_first = graph->queue0_last = graph->queue1_first = graph->queue1_last = -1;
  graph->node_room = max_nodes + 1;
  graph->arc_room = max_arcs;
  if (max_nodes >= 1) {
    graph->nodes = allocate_records<FlowNode>(memory, max_nodes);
    if (!graph->nodes) return kErrOutOfMemory;
    std::memset(graph->nodes, 0, sizeof(FlowNode) * max_nodes);
  }
  if (max_arcs >= 1) {
    graph->arcs = allocate_records<FlowArc>(memory, max_arcs);
    if (!graph->arcs) {
      free_records(memory, graph->nodes);
      return kErrOutOfMemory;
    }
    std::memset(graph->arcs, 0, sizeof(FlowArc) * max_arcs);
  }
  return kOk;
}

int32_t qfvideomskd_Free_Fgraph(MemHandle memory, FlowGraph* graph) {
  if (!graph) return kOk;
  free_records(memory, graph->nodes);
  free_records(memory, graph->arcs);
  while (graph->block_list) {
    // Read before the block is freed, since the link lies inside it.
    OrphanEntry* next = graph->block_list[0].next;
    free_records(memory, graph->block_list);
    graph->block_list = next;
  }
  *graph = {};
  return kOk;
}

int32_t qfvideomskd_Add_Node(FlowGraph* graph) {
  // A full graph yields -1, which grab-cut also uses for pixels outside the graph.
  if (!graph || graph->node_count >= graph->node_room - 1) return -1;
  const int32_t index = graph->node_count++;
  graph->nodes[index] = {};
  graph->nodes[index].first_arc = -1;
  graph->nodes[index].parent = kFlowFree;
  graph->nodes[index].next_active = -1;
  return index;
}

int32_t qfvideomskd_Add_Edge(FlowGraph* graph, int32_t i, int32_t j, int32_t capacity,
                             int32_t reverse_capacity) {
  if (!graph) return kSkinExtractNull;
  // An edge that does not fit is left out and still returns kOk, so the caller must reserve two
  // arcs for each edge. Grab-cut's photo cut reserves four a pixel, for one edge down and one to
  // the right.
  if (graph->arc_count + 2 > graph->arc_room) return kOk;
  const int32_t k = graph->arc_count;
  graph->arc_count += 2;
  graph->arcs[k] = {j, graph->nodes[i].first_arc, k + 1, capacity};
  graph->arcs[k + 1] = {i, graph->nodes[j].first_arc, k, reverse_capacity};
  graph->nodes[i].first_arc = k;
  graph->nodes[j].first_arc = k + 1;
  return kOk;
}

// Only the difference between the two costs matters to the cut, so the common part is counted as
// flow at once. Costs 7 and 5 add 5 to the flow and leave 2; a second call with 1 and 6 then
// compares 3 with 6, adds 3 and leaves -3. The sums are 64-bit so that adding the old residual
// cannot wrap.
int32_t qfvideomskd_Set_t_Weight(FlowGraph* graph, int32_t node, int32_t source, int32_t sink) {
  if (!graph) return kSkinExtractNull;
  int64_t to_source = source, to_sink = sink;
  const int32_t residual = graph->nodes[node].terminal;
  if (residual > 0) {
    to_source += residual;
  } else {
    to_sink -= residual;
  }
  graph->flow += std::min(to_source, to_sink);
  graph->nodes[node].terminal = saturate<int32_t>(to_source - to_sink);
  return kOk;
}

int32_t qfvideomskd_MaxFlow(MemHandle memory, FlowGraph* graph) {
  if (!graph) return kSkinExtractNull;
  const int32_t max_nodes = graph->node_room - 1;
  // The limit applies to the room reserved, not to the nodes added.
  if (max_nodes > kFlowMaxNodes || max_nodes < 0) return kSkinExtractGraphTooLarge;
  if (max_nodes == 0) return kOk;
  return Flow(memory, *graph).run();
}

}  // extern "C"
}  // namespace quarnel
