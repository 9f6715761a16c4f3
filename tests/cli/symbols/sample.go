// Package counter counts words in text.
package counter

import (
	"sort"
	"strings"
)

// Count is one word and how often it occurs.
type Count struct {
	Word  string
	Times int
}

type Counter interface {
	Add(text string)
}

// Words counts words, ignoring case.
type Words map[string]int

func (w Words) Add(text string) {
	for _, word := range strings.Fields(strings.ToLower(text)) {
		w[word]++
	}
}

func (w Words) Top(n int) []Count {
	counts := make([]Count, 0, len(w))
	for word, times := range w {
		counts = append(counts, Count{word, times})
	}
	sort.Slice(counts, func(i, j int) bool { return counts[i].Times > counts[j].Times })
	if len(counts) > n {
		counts = counts[:n]
	}
	return counts
}

func New() Words {
	return Words{}
}
