# A to-do list that remembers what is done.
module Todo
  class Item
    attr_reader :title

    def initialize(title)
      @title = title
      @done = false
    end

    def done?
      @done
    end

    def finish!
      @done = true
    end
  end

  class List
    def self.from_titles(titles)
      new(titles.map { |t| Item.new(t) })
    end

    def initialize(items = [])
      @items = items
    end

    def pending
      @items.reject(&:done?)
    end
  end
end
