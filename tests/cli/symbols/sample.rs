//! A stack with a maximum size.
use std::fmt;

#[derive(Debug, PartialEq)]
pub enum StackError {
    Full,
    Empty,
}

pub struct Stack<T> {
    items: Vec<T>,
    limit: usize,
}

pub trait Peek<T> {
    fn peek(&self) -> Option<&T>;
}

impl<T> Stack<T> {
    pub fn new(limit: usize) -> Self {
        Stack { items: Vec::new(), limit }
    }

    pub fn push(&mut self, item: T) -> Result<(), StackError> {
        if self.items.len() == self.limit {
            return Err(StackError::Full);
        }
        self.items.push(item);
        Ok(())
    }

    pub fn pop(&mut self) -> Result<T, StackError> {
        self.items.pop().ok_or(StackError::Empty)
    }
}

impl<T> Peek<T> for Stack<T> {
    fn peek(&self) -> Option<&T> {
        self.items.last()
    }
}

impl fmt::Display for StackError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "{:?}", self)
    }
}

macro_rules! stack {
    ($limit:expr) => {
        Stack::new($limit)
    };
}
