<?php
// A tiny key-value cache kept in memory.
namespace App\Cache;

interface Store
{
    public function get(string $key): mixed;
}

final class MemoryStore implements Store
{
    private array $items = [];

    public function get(string $key): mixed
    {
        return $this->items[$key] ?? null;
    }

    public function put(string $key, mixed $value): void
    {
        $this->items[$key] = $value;
    }

    public static function create(): self
    {
        return new self();
    }
}

function remember(Store $store, string $key, callable $compute): mixed
{
    return $store->get($key) ?? $compute();
}
