// A small typed event bus.
export interface Listener<T> {
  (event: T): void;
}

export type Unsubscribe = () => void;

export enum Priority {
  Low,
  High,
}

export class EventBus<T> {
  private listeners: Listener<T>[] = [];

  constructor(private readonly name: string) {}

  subscribe(listener: Listener<T>): Unsubscribe {
    this.listeners.push(listener);
    return () => this.remove(listener);
  }

  private remove(listener: Listener<T>): void {
    this.listeners = this.listeners.filter((l) => l !== listener);
  }

  publish(event: T): number {
    this.listeners.forEach((l) => l(event));
    return this.listeners.length;
  }
}

export function createBus<T>(name: string): EventBus<T> {
  return new EventBus<T>(name);
}
